// The blits of the frame loop against a plain memcpy of one 320x200 frame.

#include <cstring>
#include <vector>

#include "baseline.h"
#include "gfx2d/bitmap.h"

namespace {

constexpr size_t FRAME_BYTES = 320 * 200;

// Two frames and a memcpy baseline over the same bytes.
struct Frames {
  Bitmap source, dest;
  Frames() {
    bitmap_alloc(source, 320, 200, 8, nullptr);
    bitmap_alloc(dest, 320, 200, 8, nullptr);
    // A quarter of the pixels transparent, scattered, so branch prediction has work.
    for (size_t i = 0; i < FRAME_BYTES; ++i) {
      const uint32_t hash = uint32_t(i * 2654435761u);
      source.pixels[i] = (hash >> 30) ? uint8_t((hash >> 16) | 1) : 0;
    }
    bitmap_clear(dest);
  }
  ~Frames() {
    bitmap_free(&source);
    bitmap_free(&dest);
  }
  void memcpy_frame() {
    std::memcpy(dest.pixels, source.pixels, FRAME_BYTES);
    benchmark::ClobberMemory();
  }
};

void BM_bitmap_copy(benchmark::State& state) {
  Frames f;
  run_against(
      state, "x_memcpy",
      [&] {
        bitmap_copy(f.dest, f.source, 0, 0);
        benchmark::ClobberMemory();
      },
      [&] { f.memcpy_frame(); });
}

void BM_bitmap_copy_transparent(benchmark::State& state) {
  Frames f;
  run_against(
      state, "x_memcpy",
      [&] {
        bitmap_copy_transparent(f.dest, f.source, 0, 0);
        benchmark::ClobberMemory();
      },
      [&] { f.memcpy_frame(); });
}

// Scale 10 enlarges a 25x16 source over the whole frame; 128 copies a frame at natural size.
void BM_bitmap_copy_scaled(benchmark::State& state) {
  Frames f;
  const int scale = int(state.range(0));
  Bitmap small;
  const int w = scale == 128 ? 320 : 25, h = scale == 128 ? 200 : 16;
  // Placed so that the zoomed picture covers the frame (the centre of the zoom).
  const int16_t x = int16_t(160 - w / 2), y = int16_t(100 - h / 2);
  bitmap_alloc(small, uint16_t(w), uint16_t(h), 8, nullptr);
  std::memcpy(small.pixels, f.source.pixels, size_t(w) * h);
  run_against(
      state, "x_memcpy",
      [&] {
        bitmap_copy_scaled(f.dest, small, x, y, int16_t(scale));
        benchmark::ClobberMemory();
      },
      [&] { f.memcpy_frame(); });
  bitmap_free(&small);
}

}  // namespace

BENCHMARK(BM_bitmap_copy);
BENCHMARK(BM_bitmap_copy_transparent);
BENCHMARK(BM_bitmap_copy_scaled)->Arg(10)->Arg(128);
