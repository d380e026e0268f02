// Drawing the sorted draw list: each polygon into a clip polygon with the attributes its
// shading needs, through the clipper (near plane in view space, then the screen edges),
// into one of the fills and, for outlined polygons, the outline.
//
// On the worker pool the screen is cut into bands of rows and each band is drawn by one
// worker, every polygon of the list that reaches into it in list order, clipped to the
// band's rows. A pixel belongs to one band, so it sees the polygons in the order of the
// whole list and ends with the value the single-threaded drawing gives it. A polygon's
// fill is worked out once, by the frame pass, as a plan that each of its bands draws from
// (plan_polygon); a polygon drawn otherwise (an outline, a line) that needs clipping is
// clipped and projected once, and its shape shared by its bands.

#include <atomic>

#include "render/render_internal.h"
#include "render/thread_pool.h"

void project_clip_polygon(const RenderContext& context, ClipPolygon& polygon) {
  if (polygon.count < 3) return;
  for (uint16_t i = 0; i < polygon.count && i < MAX_CLIP_VERTICES; ++i) {
    ClipVertex& v = polygon.vertices[i];
    const int32_t in[1][3] = {{v.x, v.y, v.z}};
    int32_t out[1][2] = {{v.x, v.y}};
    project_points(out, in, context.focal_x, context.focal_y, context.view_centre_x,
                   context.view_centre_y, clip_window.z_near, 1);
    v.x = out[0][0];
    v.y = out[0][1];
  }
}

namespace {

enum class FillMode : uint8_t { flat, gouraud, phong };

FillMode fill_mode(uint16_t flags) {
  if (flags & POLY_GOURAUD) return FillMode::gouraud;
  if (flags & POLY_PHONG) return FillMode::phong;
  return FillMode::flat;
}

void load_shape(const Polygon& p, uint16_t k, FillMode mode, ClipPolygon& shape) {
  const Object3D& o = *p.object;
  const bool view_space = p.clip_state & CLIP_NEAR;
  for (uint16_t i = 0; i < k; ++i) {
    ClipVertex& v = shape.vertices[i];
    const uint16_t j = p.indices[i];
    if (view_space) {
      v.x = o.view_vertices[j][0];
      v.y = o.view_vertices[j][1];
      v.z = o.view_vertices[j][2];
    } else {
      v.x = o.screen_points[j][0];
      v.y = o.screen_points[j][1];
    }
    if (mode == FillMode::gouraud) v.value = p.shades[i];
    if (mode == FillMode::phong) {
      v.nx = o.rotated_normals[j][0];
      v.ny = o.rotated_normals[j][1];
      v.nz = o.rotated_normals[j][2];
    }
  }
  if (mode != FillMode::gouraud) shape.vertices[0].value = p.shades[0];
  shape.count = k;
}

// The polygon as the fills take it: loaded, clipped and projected into shape.
void shape_polygon(const RenderContext& context, const Polygon& p, ClipPolygon& shape,
                   ClipScratch& scratch) {
  const FillMode mode = fill_mode(p.flags);
  load_shape(p, vertex_count_of(p), mode, shape);
  const uint16_t attributes = mode == FillMode::gouraud ? CLIP_VALUE
                              : mode == FillMode::phong ? CLIP_NORMAL
                                                        : 0;
  if (p.clip_state & CLIP_NEAR) {
    clip_polygon_with(scratch, shape, CLIP_NEAR | attributes);
    project_clip_polygon(context, shape);
    clip_polygon_with(scratch, shape, CLIP_SCREEN_EDGES | attributes);
  } else if (p.clip_state != 0) {
    clip_polygon_with(scratch, shape, CLIP_SCREEN_EDGES | attributes);
  }
}

int32_t phong_levels(const RenderContext& context) {
  return context.active_palette ? context.active_palette->levels : DEFAULT_SHADE_LEVELS;
}

// A shape drawn whole (the clip buffer, on one thread) or in one band of rows.
struct WholeShape {
  const ClipPolygon& polygon;
};

struct BandShape {
  const ClipPolygon& polygon;
  RowBand band;
};

void fill(RenderContext& context, FillMode mode, const WholeShape& s) {
  Bitmap& target = *context.target;
  if (mode == FillMode::phong) {
    fill_phong(target, phong_levels(context), s.polygon);
  } else if (mode == FillMode::gouraud) {
    fill_gouraud(target, s.polygon);
  } else {
    fill_flat(target, s.polygon);
  }
}

void fill(RenderContext& context, FillMode mode, const BandShape& s) {
  Bitmap& target = *context.target;
  const ClipPolygon& q = s.polygon;
  if (mode == FillMode::phong) {
    fill_phong_rows(target, phong_levels(context), q.vertices, q.count, s.band);
  } else if (mode == FillMode::gouraud) {
    fill_gouraud_rows(target, q.vertices, q.count, s.band);
  } else {
    fill_flat_rows(target, q.vertices, q.count, s.band);
  }
}

void outline(RenderContext& context, const WholeShape& s, uint8_t colour) {
  draw_outline(*context.target, s.polygon.vertices, s.polygon.count, colour);
}

void outline(RenderContext& context, const BandShape& s, uint8_t colour) {
  draw_outline_rows(*context.target, s.polygon.vertices, s.polygon.count, colour, s.band);
}

// Fills the shape of a polygon and draws its outline as its flags ask.
template <typename Shape>
void paint(RenderContext& context, const Polygon& p, const Shape& shape) {
  const int32_t first_value = shape.polygon.vertices[0].value;
  if (vertex_count_of(p) < 3) {
    outline(context, shape, static_cast<uint8_t>(first_value));  // lines, in that colour
    return;
  }
  // A polygon of colour 0 is filled flat, whatever the mode.
  const FillMode mode = first_value == 0 ? FillMode::flat : fill_mode(p.flags);
  if (p.flags & POLY_OUTLINE) {
    if (!(p.flags & POLY_NO_FILL)) fill(context, mode, shape);
    outline(context, shape, 0);  // outlines are always index 0
    return;
  }
  fill(context, mode, shape);
}

// A polygon of one vertex is a pixel, drawn only when the vertex lies inside the window.
bool point_inside(const Polygon& p) {
  return p.clip_state == 0;
}

void draw_point(Bitmap& target, const Polygon& p) {
  const int32_t* point = p.object->screen_points[p.indices[0]];
  target.rows[point[1] >> 4][point[0] >> 4] = p.shades[0];
}

// --- Drawing in bands on the worker pool.
//
// The frame pass noted in every entry the rows its polygon reaches, and made its plan.
// First the list is binned in chunks: for every band a mask with one bit per entry, in
// drawing order, saying that the entry reaches into the band; a polygon without a plan that
// reaches past an edge of the window is clipped (and projected) there, once, into the
// shared store of shapes. Then every band draws the entries of its mask, in order, clipped
// to its rows.

constexpr int32_t MAX_BANDS = 64;
constexpr int32_t MAX_BANDED_ENTRIES = 262144;  // longer lists are drawn in parts
constexpr int32_t MASK_WORDS = MAX_BANDED_ENTRIES / 64;
constexpr int32_t MAX_SHARED_SHAPES = 8192;

struct Binning {
  int32_t first, end;    // drawing positions (0 for the farthest polygon) of its entries
  int32_t shapes_first;  // its shapes in the store, in drawing order
  int32_t shapes;
};

struct BandedDraw {
  RenderContext* context;
  int32_t part;       // drawing position of the part's first entry
  int32_t part_size;  // entries in this part
  int32_t chunk;      // entries a chunk of binning
  int32_t band_rows;
  int32_t bands;
  std::atomic<int32_t> shapes_used;
  Binning chunks[MAX_BANDED_ENTRIES / 64];
  uint64_t masks[MAX_BANDS][MASK_WORDS];
  ClipPolygon shapes[MAX_SHARED_SHAPES];
  int32_t shape_entry[MAX_SHARED_SHAPES];  // the drawing position each shape belongs to
  ClipScratch scratch[MAX_RENDER_THREADS];
};

BandedDraw banded;

const DrawListEntry& entry_at(int32_t position) {
  const RenderContext& c = *banded.context;
  return c.draw_list[c.draw_count - 1 - (banded.part + position)];
}

void mark(int32_t position, int32_t top, int32_t bottom) {
  int32_t first = top / banded.band_rows, last = bottom / banded.band_rows;
  // The rows lie inside the window; the clamps only keep the masks in bounds.
  first = first < 0 ? 0 : first;
  last = last >= banded.bands ? banded.bands - 1 : last;
  const uint64_t bit = uint64_t{1} << (position % 64);
  for (int32_t b = first; b <= last; ++b) banded.masks[b][position / 64] |= bit;
}

// The rows of a clipped shape; false when it draws nothing.
bool shape_rows(const ClipPolygon& shape, int32_t& top, int32_t& bottom) {
  if (shape.count == 0) return false;
  top = bottom = shape.vertices[0].y;
  for (uint16_t i = 1; i < shape.count; ++i) {
    top = shape.vertices[i].y < top ? shape.vertices[i].y : top;
    bottom = shape.vertices[i].y > bottom ? shape.vertices[i].y : bottom;
  }
  top >>= 4;
  bottom >>= 4;
  return true;
}

bool needs_clipping(const DrawListEntry& e) {
  return (e.bottom_row & ENTRY_NEEDS_CLIPPING) != 0;
}

// The sorted key of the entry at a drawing position, which says where its plan is.
uint64_t key_at(int32_t position) {
  const RenderContext& c = *banded.context;
  return draw_keys(c)[c.draw_count - 1 - (banded.part + position)];
}

bool planned(const DrawListEntry& e) {
  return (e.top_row & ENTRY_PLANNED) != 0;
}

void bin_item(void*, int32_t index, int worker) {
  Binning& chunk = banded.chunks[index];
  for (int32_t b = 0; b < banded.bands; ++b) {
    for (int32_t w = chunk.first / 64; w < (chunk.end + 63) / 64; ++w) banded.masks[b][w] = 0;
  }
  int32_t clipped = 0;
  for (int32_t i = chunk.first; i < chunk.end; ++i) {
    const DrawListEntry& e = entry_at(i);
    clipped += !planned(e) && needs_clipping(e);
  }
  chunk.shapes_first =
      clipped ? banded.shapes_used.fetch_add(clipped, std::memory_order_relaxed) : 0;
  // Past the end of the store a shape is clipped by each band that draws it.
  chunk.shapes = chunk.shapes_first + clipped <= MAX_SHARED_SHAPES ? clipped : 0;
  int32_t stored = 0;
  ClipPolygon local;
  for (int32_t i = chunk.first; i < chunk.end; ++i) {
    const DrawListEntry& e = entry_at(i);
    if (planned(e)) {
      const int32_t top = e.top_row & ~ENTRY_PLANNED;
      if (top <= e.bottom_row) mark(i, top, e.bottom_row);
      continue;
    }
    if (!needs_clipping(e)) {
      if (e.top_row <= e.bottom_row) mark(i, e.top_row, e.bottom_row);
      continue;
    }
    ClipPolygon& shape = chunk.shapes ? banded.shapes[chunk.shapes_first + stored] : local;
    shape_polygon(*banded.context, *e.polygon, shape, banded.scratch[worker]);
    if (chunk.shapes) banded.shape_entry[chunk.shapes_first + stored++] = i;
    int32_t top, bottom;
    if (shape_rows(shape, top, bottom)) mark(i, top, bottom);
  }
}

// The shape that binning made for the clipped polygon at `position`, or null.
const ClipPolygon* shared_shape(int32_t position, int32_t& chunk_index, int32_t& cursor) {
  if (position / banded.chunk != chunk_index) {
    chunk_index = position / banded.chunk;
    cursor = banded.chunks[chunk_index].shapes_first;
  }
  const Binning& chunk = banded.chunks[chunk_index];
  const int32_t end = chunk.shapes_first + chunk.shapes;
  while (cursor < end && banded.shape_entry[cursor] < position) ++cursor;
  return cursor < end && banded.shape_entry[cursor] == position ? &banded.shapes[cursor] : nullptr;
}

void band_item(void*, int32_t index, int worker) {
  RenderContext& c = *banded.context;
  const RowBand band{index * banded.band_rows, (index + 1) * banded.band_rows};
  const uint64_t* mask = banded.masks[index];
  const int32_t words = (banded.part_size + 63) / 64;
  ClipPolygon shape;
  int32_t chunk_index = -1, cursor = 0;
  for (int32_t w = 0; w < words; ++w) {
    // The plans of a word's entries lie apart, in the order of entry: they are fetched
    // together before the first is drawn.
    for (uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
      const uint64_t key = key_at(w * 64 + __builtin_ctzll(bits));
      if (key & KEY_UNPLANNED) continue;
      // A triangle's plan spans up to three cache lines.
      const unsigned char* plan = reinterpret_cast<const unsigned char*>(&draw_plan_at(c, key));
      for (int line = 0; line < 3; ++line) __builtin_prefetch(plan + 64 * line);
    }
    for (uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
      const int32_t position = w * 64 + __builtin_ctzll(bits);
      const uint64_t key = key_at(position);
      if (!(key & KEY_UNPLANNED)) {
        fill_plan_rows(*c.target, draw_plan_at(c, key), band);
        continue;
      }
      const Polygon& p = *entry_at(position).polygon;
      if (p.vertex_count == 1) {
        draw_point(*c.target, p);
      } else if (p.clip_state == 0) {
        load_shape(p, vertex_count_of(p), fill_mode(p.flags), shape);
        paint(c, p, BandShape{shape, band});
      } else if (const ClipPolygon* shared = shared_shape(position, chunk_index, cursor)) {
        paint(c, p, BandShape{*shared, band});
      } else {
        shape_polygon(c, p, shape, banded.scratch[worker]);
        paint(c, p, BandShape{shape, band});
      }
    }
  }
}

void draw_banded(RenderContext& context) {
  banded.context = &context;
  const int32_t height = context.target->height;
  banded.band_rows = render_split.band_rows < 1 ? 1 : render_split.band_rows;
  if (banded.band_rows * MAX_BANDS < height)
    banded.band_rows = (height + MAX_BANDS - 1) / MAX_BANDS;
  banded.bands = (height + banded.band_rows - 1) / banded.band_rows;
  const int32_t chunk = render_split.bin_chunk / 64 * 64;
  banded.chunk = chunk < 64 ? 64 : chunk > MAX_BIN_CHUNK ? MAX_BIN_CHUNK : chunk;
  for (banded.part = 0; banded.part < context.draw_count; banded.part += MAX_BANDED_ENTRIES) {
    const int32_t left = context.draw_count - banded.part;
    banded.part_size = left < MAX_BANDED_ENTRIES ? left : MAX_BANDED_ENTRIES;
    const int32_t chunks = (banded.part_size + banded.chunk - 1) / banded.chunk;
    for (int32_t i = 0; i < chunks; ++i) {
      banded.chunks[i].first = i * banded.chunk;
      const int32_t end = (i + 1) * banded.chunk;
      banded.chunks[i].end = end < banded.part_size ? end : banded.part_size;
    }
    banded.shapes_used.store(0, std::memory_order_relaxed);
    thread_pool_run(bin_item, nullptr, chunks);
    thread_pool_run(band_item, nullptr, banded.bands);
  }
}

}  // namespace

size_t plan_polygon(const RenderContext& context, const Polygon& p, DrawListEntry& entry,
                    FillPlan& slot, size_t room, ClipScratch& scratch) {
  if (p.vertex_count == 1 || vertex_count_of(p) < 3 || (p.flags & POLY_OUTLINE)) return 0;
  ClipPolygon shape;
  shape_polygon(context, p, shape, scratch);
  // A polygon of colour 0 is filled flat, whatever the mode.
  const FillMode mode = shape.vertices[0].value == 0 ? FillMode::flat : fill_mode(p.flags);
  const FillKind kind = mode == FillMode::phong     ? FillKind::phong
                        : mode == FillMode::gouraud ? FillKind::gouraud
                                                    : FillKind::flat;
  if (fill_plan_room(kind, shape.count) > room) return 0;
  const size_t bytes = fill_plan(slot, kind, phong_levels(context), shape.vertices, shape.count);
  if (bytes == 0) return 0;
  int32_t top, bottom;
  if (fill_plan_reach(slot, top, bottom)) {
    entry.top_row = static_cast<uint16_t>(top | ENTRY_PLANNED);  // rows inside the window
    entry.bottom_row = static_cast<uint16_t>(bottom);
  } else {
    entry.top_row = 1 | ENTRY_PLANNED;  // draws nothing
    entry.bottom_row = 0;
  }
  return bytes;
}

void draw_polygon(RenderContext& context, Polygon& p) {
  shape_polygon(context, p, clip_buffer, clip_scratch);
  paint(context, p, WholeShape{clip_buffer});
}

void render_draw(RenderContext& context) {
  if (!context.target) {
    thread_pool_hold(false);  // the pass that held the pool draws nothing
    return;
  }
  render_set_clip_window(context);
  // The bands need the rows that the pass on the pool notes; they are used once.
  const bool noted = draw_list_rows_noted == &context;
  draw_list_rows_noted = nullptr;
  if (noted && thread_pool_size() > 1 && context.draw_count >= render_split.banded_draw_min) {
    draw_banded(context);
    thread_pool_hold(false);
    return;
  }
  thread_pool_hold(false);
  Bitmap& target = *context.target;
  for (int32_t i = context.draw_count - 1; i >= 0; --i) {
    Polygon& p = *context.draw_list[i].polygon;
    if (p.vertex_count == 1) {
      if (point_inside(p)) draw_point(target, p);
      continue;
    }
    draw_polygon(context, p);
  }
}
