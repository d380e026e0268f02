/*
 * Checks the system palette and the PCX encoder. Chosen 6-bit palette entries are compared with
 * known values, and the 8-bit palette is then derived from the 6-bit one, component by component.
 * The encoder is tested by reading its files back with load_pcx and also by its exact bytes,
 * because a lenient reader could hide a run that crosses a line end. The files go into a
 * ScratchDir, where each size overwrites w.pcx.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx2d/pcx.h"
#include "pcx_write.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"
#include "system_palette.h"

namespace {

TEST(SystemPalette, ReservedColoursThenSixteenRamps) {
  uint8_t p[768];
  geo_system_palette(p);
  // Entry 16 r + j is level j of ramp r. Entries 16 and 31 are the two ends of ramp 1: a base
  // green of 24 gives 24 x 32768 >> 16 = 12 at level 0 and 24 x 63248 >> 16 = 23 at level 15.
  const struct {
    int entry;
    uint8_t r, g, b;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, 28, 0},
      {3, 0, 63, 0},
      {4, 5, 34, 52},
      {6, 0, 4, 12},
      {7, 63, 63, 0},
      {14, 63, 63, 0},
      // Level j of ramp r: base colour x (32768 + 2032 j) >> 16.
      {15, 0, 0, 0},
      {16, 0, 12, 18},
      {31, 0, 23, 34},
      {32, 0, 16, 0},
      {71, 25, 0, 0},
      {128, 30, 30, 30},
      {143, 57, 57, 57},
      {240, 24, 24, 24},
      {255, 46, 46, 46},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p[3 * c.entry], c.r) << c.entry;
    EXPECT_EQ(p[3 * c.entry + 1], c.g) << c.entry;
    EXPECT_EQ(p[3 * c.entry + 2], c.b) << c.entry;
  }
  uint8_t p8[768];
  geo_system_palette_8bit(p8);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(p8[i], (p[i] << 2) | (p[i] >> 4)) << i;
}

TEST(PcxWriter, LoaderReadsBackEveryShape) {
  ScratchDir dir;
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7);
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {15, 15}, {320, 200}, {63, 2}, {64, 3}, {127, 1}, {570, 7}};
  for (const auto& s : sizes) {
    std::vector<uint8_t> pixels(size_t(s.w) * s.h);
    // Long runs, every value (those from 192 need a run marker), lone pixels.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = (i / 97) % 2 ? uint8_t(i % 256) : uint8_t(200 + i / 97 % 50);
    const std::vector<uint8_t> file = pcx_encode(pixels.data(), s.w, s.h, palette);
    // Bytes 66 and 67 hold the bytes per line, low byte first, rounded up to even: a width of 15
    // gives 16.
    EXPECT_EQ(file[66] | file[67] << 8, s.w + s.w % 2) << s.w;
    ASSERT_TRUE(write_bytes("w.pcx", file));
    uint8_t* out = nullptr;
    uint16_t w = 0, h = 0;
    uint8_t back[768];
    ASSERT_EQ(load_pcx("w.pcx", &out, &w, &h, nullptr, back), 0) << s.w;
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
    EXPECT_EQ(std::vector<uint8_t>(out, out + pixels.size()), pixels) << s.w << "x" << s.h;
    EXPECT_EQ(std::vector<uint8_t>(back, back + 768), std::vector<uint8_t>(palette, palette + 768));
    mem_free(out);
  }
}

TEST(PcxWriter, RunsStayWithinTheirLine) {
  const std::vector<uint8_t> pixels(2 * 130, 5);  // two lines of 130
  uint8_t palette[768] = {};
  const std::vector<uint8_t> file = pcx_encode(pixels.data(), 130, 2, palette);
  // Each line: runs of 63, 63 and 4; no run spans the line break.
  const std::vector<uint8_t> line = {0xFF, 5, 0xFF, 5, 0xC4, 5};
  std::vector<uint8_t> expected = line;
  expected.insert(expected.end(), line.begin(), line.end());
  // What is left after the 128-byte header and the trailing palette (a marker byte and 768
  // components) is the run data.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end() - 769), expected);
}

}  // namespace
