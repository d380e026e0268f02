// Animated GIF encoding with giflib, frame by frame into a file that stays readable.
#include "desktop/gif_write.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/mem.h"
#include "platform/pixel_convert.h"

namespace {

constexpr int PICTURE_W = 320;
constexpr int PICTURE_H = 200;
constexpr uint8_t TRAILER = 0x3B;  // ';' ends a GIF

// giflib hands its bytes here; they reach the file once a frame is whole.
int collect(GifFileType* gif, const GifByteType* bytes, int count) {
  GifWriter* w = static_cast<GifWriter*>(gif->UserData);
  if (w->failed) return 0;
  size_t need = w->buffered + static_cast<size_t>(count);
  if (need > w->capacity) {
    size_t capacity = w->capacity ? w->capacity : 65536;
    while (capacity < need) capacity *= 2;
    void* grown = mem_realloc(w->buffer, capacity);
    if (!grown) {
      w->failed = true;
      w->error = ENOMEM;
      return 0;
    }
    w->buffer = static_cast<uint8_t*>(grown);
    w->capacity = capacity;
  }
  std::memcpy(w->buffer + w->buffered, bytes, static_cast<size_t>(count));
  w->buffered = need;
  return count;
}

// A write that fails leaves the file cut back to its last whole frame and ended there.
void end_at_last_frame(GifWriter* w) {
  std::fflush(w->file);
  if (ftruncate(fileno(w->file), w->good_bytes) == 0 && w->good_bytes > 0 &&
      std::fseek(w->file, w->good_bytes, SEEK_SET) == 0) {
    std::fputc(TRAILER, w->file);
  }
}

int flush(GifWriter* w) {
  if (w->failed) return -1;
  errno = 0;
  if (w->buffered &&
      (std::fwrite(w->buffer, 1, w->buffered, w->file) != w->buffered || std::fflush(w->file))) {
    w->failed = true;
    w->error = errno ? errno : EIO;
    end_at_last_frame(w);
    return -1;
  }
  w->good_bytes += static_cast<long>(w->buffered);
  w->buffered = 0;
  return 0;
}

void to_colours(const uint8_t* palette6, GifColorType* colours) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = palette6 + 3 * i;
    colours[i].Red = pixel_expand6(c[0]);
    colours[i].Green = pixel_expand6(c[1]);
    colours[i].Blue = pixel_expand6(c[2]);
  }
}

// The header: screen size, the global palette and the loop-forever extension.
int put_header(GifWriter* w, const uint8_t* palette6) {
  GifColorType colours[256];
  to_colours(palette6, colours);
  ColorMapObject map{256, 8, false, colours};
  static const GifByteType LOOP[3] = {1, 0, 0};  // sub-block 1: repeat count 0, for ever
  EGifSetGifVersion(w->gif, true);
  if (EGifPutScreenDesc(w->gif, w->width, w->height, 8, 0, &map) == GIF_ERROR ||
      EGifPutExtensionLeader(w->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(w->gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(w->gif, 3, LOOP) == GIF_ERROR ||
      EGifPutExtensionTrailer(w->gif) == GIF_ERROR) {
    return -1;
  }
  std::memcpy(w->global_palette, palette6, sizeof w->global_palette);
  return 0;
}

int put_image(GifWriter* w, const uint8_t* pixels, const uint8_t* palette6, int delay_cs) {
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay_cs, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  GifColorType colours[256];
  ColorMapObject map{256, 8, false, colours};
  const bool local = std::memcmp(palette6, w->global_palette, sizeof w->global_palette) != 0;
  if (local) to_colours(palette6, colours);
  const int width = w->width;
  const int height = w->height;
  if (EGifPutExtension(w->gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
      EGifPutImageDesc(w->gif, 0, 0, width, height, false, local ? &map : nullptr) == GIF_ERROR) {
    return -1;
  }
  int built = -1;
  for (int y = 0; y < height; ++y) {
    // Whole repeats, 6 rows for 5 in the 4:3 shape, or as near as any other size allows.
    const int row = static_cast<int>(static_cast<int64_t>(y) * PICTURE_H / height);
    if (row != built) {
      // Column x shows picture column x * 320 / width, stepped without a division.
      const uint8_t* src = pixels + row * PICTURE_W;
      int column = 0, rest = 0;
      for (int x = 0; x < width; ++x) {
        w->line[x] = src[column];
        for (rest += PICTURE_W; rest >= width; rest -= width) ++column;
      }
      built = row;
    }
    if (EGifPutLine(w->gif, w->line, width) == GIF_ERROR) return -1;
  }
  // giflib keeps its copy of a frame's own palette until the next frame, which drops it
  // without releasing it when that frame has none: the copy is released here instead.
  GifFreeMapObject(w->gif->Image.ColorMap);
  w->gif->Image.ColorMap = nullptr;
  return 0;
}

void release(GifWriter* w) {
  mem_free(w->line);
  mem_free(w->buffer);
  w->line = w->buffer = nullptr;
  w->buffered = w->capacity = 0;
  w->gif = nullptr;
  w->file = nullptr;
}

}  // namespace

int gif_width(int scale) {
  return PICTURE_W * scale;
}
int gif_height(int scale, GifAspect aspect) {
  return (aspect == GifAspect::TALL ? 240 : PICTURE_H) * scale;
}

int gif_writer_open(GifWriter* writer, FILE* file, int scale, GifAspect aspect) {
  scale = scale < 1 ? 1 : scale > 8 ? 8 : scale;
  return gif_writer_open_sized(writer, file, gif_width(scale), gif_height(scale, aspect));
}

int gif_writer_open_sized(GifWriter* writer, FILE* file, int width, int height) {
  *writer = GifWriter{};
  writer->file = file;
  writer->width = width < 1 ? 1 : width > 65535 ? 65535 : width;
  writer->height = height < 1 ? 1 : height > 65535 ? 65535 : height;
  writer->line = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(writer->width)));
  int error = 0;
  if (writer->line) writer->gif = EGifOpen(writer, collect, &error);
  if (!writer->gif) {
    std::fclose(file);
    release(writer);
    writer->failed = true;
    writer->error = ENOMEM;
    return -1;
  }
  return 0;
}

int gif_writer_frame(GifWriter* writer, const uint8_t* pixels, const uint8_t* palette6,
                     int delay_cs) {
  GifWriter* w = writer;
  if (w->failed || !w->gif) return -1;
  if (delay_cs < 0) delay_cs = 0;
  if (delay_cs > 65535) delay_cs = 65535;
  if ((w->frames == 0 && put_header(w, palette6) < 0) ||
      put_image(w, pixels, palette6, delay_cs) < 0) {
    if (!w->failed) {
      w->failed = true;
      w->error = EIO;
      end_at_last_frame(w);
    }
    return -1;
  }
  if (flush(w) < 0) return -1;
  ++w->frames;
  return 0;
}

int gif_writer_close(GifWriter* writer) {
  GifWriter* w = writer;
  if (!w->file) return -1;
  int error = 0;
  const bool whole = w->frames > 0 && !w->failed;
  if (!whole) w->failed = true;   // nothing more reaches the file
  EGifCloseFile(w->gif, &error);  // writes the trailer when all went well; frees giflib's state
  w->gif = nullptr;
  int status = whole && flush(w) == 0 ? 0 : -1;
  if (std::fclose(w->file) != 0 && status == 0) {
    w->error = errno;
    status = -1;
  }
  if (w->frames == 0 && !w->error) status = 0;  // nothing to say about an empty GIF
  release(w);
  return status;
}
