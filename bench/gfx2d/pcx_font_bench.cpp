// Loading a picture against reading its bytes, and drawing a line of text against filling
// the same number of pixels.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baseline.h"
#include "gfx2d/bitmap.h"
#include "gfx2d/font.h"
#include "gfx2d/pcx.h"
#include "pcx_write.h"
#include "platform/mem.h"

namespace {

// A 320x200 picture of runs above and detail below, written for each benchmark run.
std::string picture_file() {
  const std::string path = "/tmp/zolt-bench-" + std::to_string(getpid()) + ".pcx";
  std::vector<uint8_t> pixels(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      pixels[size_t(y) * 320 + x] =
          y < 100 ? uint8_t(1 + x / 40 + y / 25) : uint8_t((x * 7 + y * 13) % 251);
  uint8_t palette[768] = {};
  write_bytes(path, pcx_encode(pixels.data(), 320, 200, palette));
  return path;
}

void BM_load_pcx(benchmark::State& state) {
  const std::string path = picture_file();
  std::vector<uint8_t> bytes(1 << 20);
  run_against(
      state, "x_fread",
      [&] {
        uint8_t* pixels = nullptr;
        load_pcx(path.c_str(), &pixels, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(pixels);
        mem_free(pixels);
      },
      [&] {
        FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
      });
  std::remove(path.c_str());
}

void BM_draw_text(benchmark::State& state) {
  Font font;
  bitmap_alloc(font, 570, 7, 8, nullptr);
  // About a third of each cell inked, as in a real font.
  for (int i = 0; i < 570 * 7; ++i) font.pixels[i] = (i * 2654435761u >> 29) < 3 ? 3 : 0;
  font.glyph_width = 6;
  font.glyph_height = 7;
  Bitmap dest;
  bitmap_alloc(dest, 320, 200, 8, nullptr);
  bitmap_clear(dest);
  const char* line = "The quick brown fox jumps over the lazy dog 123456789";  // 53 characters
  const size_t pixels = std::strlen(line) * 6 * 7;
  run_against(
      state, "x_memset",
      [&] {
        draw_text(font, dest, 0, 20, line, 3);
        benchmark::ClobberMemory();
      },
      [&] {
        std::memset(dest.pixels + 320 * 100, 3, pixels);
        benchmark::ClobberMemory();
      });
  bitmap_free(&dest);
  bitmap_free(&font);
}

}  // namespace

BENCHMARK(BM_load_pcx);
BENCHMARK(BM_draw_text);
