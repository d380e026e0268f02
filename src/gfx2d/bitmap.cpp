// 8-bit bitmaps and the 2D operations everything on screen is drawn with.
// Depends on platform/mem.h for every buffer.

#include "gfx2d/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/mem.h"

int bitmap_alloc(Bitmap& bitmap, uint16_t width, uint16_t height, uint8_t bits_per_pixel,
                 uint8_t* pixels) {
  if (!pixels) {
    pixels = static_cast<uint8_t*>(mem_alloc(size_t{width} * height));
    if (!pixels) {
      bitmap.pixels = nullptr;
      return -1;
    }
  }
  bitmap.pixels = pixels;
  bitmap.rows = static_cast<uint8_t**>(mem_alloc(sizeof(uint8_t*) * height));
  if (!bitmap.rows) {
    // The buffer is ours from the moment it was handed over, so it goes either way.
    mem_free(bitmap.pixels);
    bitmap.pixels = nullptr;
    return -2;
  }
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bits_per_pixel = bits_per_pixel;
  bitmap.flags = 0;
  for (int y = height - 1; y >= 0; --y) bitmap.rows[y] = pixels + size_t{width} * y;
  return 0;
}

void bitmap_free(Bitmap* bitmap) {
  if (!bitmap) return;
  mem_free(bitmap->pixels);
  mem_free(bitmap->rows);
  bitmap->pixels = nullptr;
  bitmap->rows = nullptr;
}

void bitmap_clear(Bitmap& bitmap) {
  if (bitmap.pixels) std::memset(bitmap.pixels, 0, size_t{bitmap.width} * bitmap.height);
}

namespace {

// The part of a source placed at (x, y) that lands inside the destination.
struct ClippedCopy {
  const uint8_t* source;  // first source pixel drawn
  int x, y, w, h;         // destination corner and size drawn
};

// Clips a source of its own size placed at (x, y); false when nothing is left to draw.
bool clip_copy(const Bitmap& dest, const Bitmap& source, int x, int y, ClippedCopy& out) {
  if (!source.pixels || !dest.rows) return false;
  int w = source.width;
  int h = source.height;
  const uint8_t* start = source.pixels;
  if (y < 0) {
    h += y;
    if (h <= 0) return false;
    start += size_t{source.width} * -y;
    y = 0;
  }
  if (x < 0) {
    w += x;
    if (w <= 0) return false;
    start += -x;
    x = 0;
  }
  if (x + w >= dest.width) {
    w = dest.width - x;
    if (w <= 0) return false;
  }
  if (y + h >= dest.height) {
    h = dest.height - y;
    if (h <= 0) return false;
  }
  out = {start, x, y, w, h};
  return true;
}

}  // namespace

void bitmap_copy(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y) {
  ClippedCopy c;
  if (!clip_copy(dest, source, x, y, c)) return;
  const uint8_t* from = c.source;
  uint8_t* first = dest.rows[c.y] + c.x;
  // Whole rows into rows that follow each other (a frame into a frame): one block.
  if (c.w == source.width && c.w == dest.width &&
      dest.rows[c.y + c.h - 1] == first + size_t(c.h - 1) * dest.width) {
    std::memcpy(first, from, size_t(c.w) * c.h);
    return;
  }
  for (int r = 0; r < c.h; ++r, from += source.width)
    std::memcpy(dest.rows[c.y + r] + c.x, from, size_t(c.w));
}

namespace {

constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7full;
constexpr uint64_t HIGH = 0x8080808080808080ull;

// Eight pixels at a time: a byte mask of the non-zero source bytes selects them.
void copy_row_transparent(uint8_t* to, const uint8_t* from, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t s, d;
    std::memcpy(&s, from + i, 8);
    std::memcpy(&d, to + i, 8);
    const uint64_t nonzero = (((s & LOW7) + LOW7) | s) & HIGH;
    const uint64_t mask = (nonzero >> 7) * 0xff;
    d = (s & mask) | (d & ~mask);
    std::memcpy(to + i, &d, 8);
  }
  for (; i < count; ++i)
    if (from[i]) to[i] = from[i];
}

}  // namespace

void bitmap_copy_transparent(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y) {
  ClippedCopy c;
  if (!clip_copy(dest, source, x, y, c)) return;
  const uint8_t* from = c.source;
  for (int r = 0; r < c.h; ++r, from += source.width)
    copy_row_transparent(dest.rows[c.y + r] + c.x, from, c.w);
}

namespace {

// One destination row through the column table; at natural width the columns are
// consecutive and the row is a block copy.
void resample_row(uint8_t* __restrict to, const uint8_t* __restrict from,
                  const uint16_t* __restrict column, int count, bool consecutive) {
  if (consecutive) {
    std::memcpy(to, from + column[0], size_t(count));
    return;
  }
  for (int i = 0; i < count; ++i) to[i] = from[column[i]];
}

}  // namespace

void bitmap_copy_scaled(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y, int16_t scale) {
  if (!source.rows || !dest.rows || scale <= 0) return;
  const int w = source.width;
  const int h = source.height;
  const int cx = dest.width / 2;
  const int cy = dest.height / 2;
  int dw = (w * 128) / scale;
  int dh = (h * 128) / scale;
  // A scale too large for the picture would leave nothing to step through.
  if (dw <= 0 || dh <= 0) return;
  int left = cx + ((x - cx) * 128) / scale;
  int top = cy + ((y - cy) * 128) / scale;
  const int64_t ustep = (int64_t{w} << 16) / dw;
  const int64_t vstep = (int64_t{h} << 16) / dh;
  const bool enlarging = h < dh;
  int64_t u = 0;
  int64_t v = 0;
  if (top < 0) {
    dh += top;
    if (dh <= 0) return;
    v = -int64_t{top} * vstep;
    top = 0;
  }
  if (left < 0) {
    dw += left;
    if (dw <= 0) return;
    u = -int64_t{left} * ustep;
    left = 0;
  }
  const int usable = std::min<int>(dest.width, SCALED_MAX_COLUMNS);
  if (left + dw >= usable) {
    dw = usable - left;
    if (dw <= 0) return;
  }
  if (top + dh >= dest.height) {
    dh = dest.height - top;
    if (dh <= 0) return;
  }

  uint16_t column[SCALED_MAX_COLUMNS];
  const uint8_t* from = source.rows[v >> 16];
  uint8_t* to = dest.rows[top] + left;
  for (int i = 0; i < dw; ++i, u += ustep) {
    column[i] = uint16_t(u >> 16);
    to[i] = from[column[i]];
  }
  int64_t last_row = v >> 16;
  for (int r = 1; r < dh; ++r) {
    v += vstep;
    const uint8_t* previous = to;
    to = dest.rows[top + r] + left;
    // Enlarging repeats source rows: a repeated row is the finished row above it.
    if (enlarging && (v >> 16) == last_row) {
      std::memcpy(to, previous, size_t(dw));
      continue;
    }
    last_row = v >> 16;
    resample_row(to, source.rows[last_row], column, dw, ustep == 65536);
  }
}

// The ends are ordered as signed values and clipped to the row: an end left of the
// bitmap (a groove shortened past column 0) must not wrap round to 65535 and run on
// through the rows below.
void draw_hline(Bitmap& bitmap, int16_t x0, int16_t x1, int16_t y, uint8_t colour) {
  if (y < 0 || y >= bitmap.height) return;
  const int a = std::max<int>(std::min(x0, x1), 0);
  const int b = std::min<int>(std::max(x0, x1), bitmap.width - 1);
  if (a > b) return;
  std::memset(bitmap.rows[y] + a, colour, size_t(b - a) + 1);
}

void draw_vline(Bitmap& bitmap, int16_t x, int16_t y0, int16_t y1, uint8_t colour) {
  uint16_t a = uint16_t(y0);
  uint16_t b = uint16_t(y1);
  if (a > b) std::swap(a, b);
  for (int y = a; y <= b; ++y) bitmap.rows[y][x] = colour;
}

void fill_rect(Bitmap& bitmap, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = y0; y <= y1; ++y) std::memset(bitmap.rows[y] + x0, colour, size_t(x1 - x0) + 1);
}

void recolour_rect(Bitmap& bitmap, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                   uint8_t new_colour, uint8_t old_colour) {
  int left = std::min(x0, x1), right = std::max(x0, x1);
  int top = std::min(y0, y1), bottom = std::max(y0, y1);
  right = std::min(right, bitmap.width - 1);
  bottom = std::min(bottom, bitmap.height - 1);
  if (right < 0 || bottom < 0) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  if (left > bitmap.width - 1 || top > bitmap.height - 1) return;
  for (int y = top; y <= bottom; ++y) {
    uint8_t* row = bitmap.rows[y];
    for (int x = left; x <= right; ++x)
      if (row[x] == old_colour) row[x] = new_colour;
  }
}

namespace {

// The span of one row: the last run of non-zero pixels gives the start, the last run
// followed by a zero gives the end. A row with one run gets exactly that run; an empty
// row keeps the whole row, zeros included.
void find_span(const uint8_t* row, int width, int16_t& left, int16_t& right) {
  left = 0;
  right = int16_t(width - 1);
  int x = 0;
  while (x < width) {
    if (!row[x]) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < width && row[x]) ++x;
    left = int16_t(start);
    if (x < width) right = int16_t(x - 1);
  }
}

}  // namespace

int overlay_prepare(CockpitOverlay& overlay, const Bitmap& picture) {
  // Spans are 16-bit columns; a wider picture could not be described.
  if (picture.width > INT16_MAX || !picture.pixels) return -1;
  const size_t bytes = sizeof(int16_t) * picture.height;
  auto* left = static_cast<int16_t*>(mem_alloc(bytes));
  auto* right = static_cast<int16_t*>(mem_alloc(bytes));
  if (!left || !right) {
    mem_free(left);
    mem_free(right);
    return -1;
  }
  // Usually the picture is the overlay itself; otherwise the overlay takes its buffers over.
  Bitmap& own = overlay;
  if (&own != &picture) own = picture;
  mem_free(overlay.span_left);
  mem_free(overlay.span_right);
  overlay.span_left = left;
  overlay.span_right = right;
  for (int r = 0; r < picture.height; ++r)
    find_span(picture.pixels + size_t{picture.width} * r, picture.width, left[r], right[r]);
  return 0;
}

void overlay_draw(const CockpitOverlay& overlay, Bitmap& dest, int16_t x, int16_t y) {
  if (!overlay.span_left || !overlay.span_right) return;
  for (int r = 0; r < overlay.height; ++r) {
    const int left = overlay.span_left[r];
    const int right = overlay.span_right[r];
    // Several runs on one row can leave the end before the start: such a row draws nothing.
    if (right < left) continue;
    const uint8_t* from = overlay.pixels + size_t{overlay.width} * r + left;
    std::memcpy(dest.rows[y + r] + x + left, from, size_t(right - left) + 1);
  }
}

void overlay_free(CockpitOverlay* overlay) {
  if (!overlay) return;
  mem_free(overlay->span_left);
  mem_free(overlay->span_right);
  overlay->span_left = nullptr;
  overlay->span_right = nullptr;
  bitmap_free(overlay);
}
