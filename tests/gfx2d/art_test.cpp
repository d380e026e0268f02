// The pictures and font of the run directory, as the viewer meets them: members of
// zolt.qav, read through the archive, with nothing loose beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gfx2d/archive.h"
#include "gfx2d/bitmap.h"
#include "gfx2d/font.h"
#include "gfx2d/pcx.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"

namespace {

const std::string RUN_DIR = ZOLT_RUN_DIR;
// The order matters: the first test compares these names with the archive directory index by
// index.
const char* const MEMBERS[] = {"pointer.pcx", "about.pcx", "cockpit.pcc", "font6x7.pcx"};

// Opens the archive before each test and closes it afterwards. A failed assertion in SetUp skips
// the test body, so no test reads from an archive that did not open.
class Art : public testing::Test {
 protected:
  ScratchDir dir;  // an empty working folder: every picture must come from the archive
  void SetUp() override { ASSERT_EQ(archive_open((RUN_DIR + "/zolt.qav").c_str(), "rb"), 0); }
  void TearDown() override { archive_close(); }
};

TEST_F(Art, TheArchiveHoldsTheFourPicturesAndNothingLiesLoose) {
  // Fatal, because the loop below indexes the directory up to entry 3.
  ASSERT_EQ(resource_archive.count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(resource_archive.directory[i].name, MEMBERS[i]);
    EXPECT_FALSE(std::filesystem::exists(RUN_DIR + "/" + MEMBERS[i])) << MEMBERS[i];
  }
}

TEST_F(Art, EveryPictureIsVersion5With8BitsAndTheSystemPalette) {
  // Entries 0-6 the interface colours, 7-14 yellow, expanded from 6 to 8 bits.
  const uint8_t reserved[15][3] = {{0, 0, 0},   {0, 28, 0},  {0, 40, 0},  {0, 63, 0},  {5, 34, 52},
                                   {0, 24, 38}, {0, 4, 12},  {63, 63, 0}, {63, 63, 0}, {63, 63, 0},
                                   {63, 63, 0}, {63, 63, 0}, {63, 63, 0}, {63, 63, 0}, {63, 63, 0}};
  for (const char* name : MEMBERS) {
    FILE* f = res_open(name, "rb");
    ASSERT_NE(f, nullptr) << name;
    uint8_t header[128];
    ASSERT_EQ(std::fread(header, 1, 128, f), 128u);
    res_close(f);
    EXPECT_EQ(header[0], 10) << name;
    EXPECT_EQ(header[1], 5) << name;
    EXPECT_EQ(header[2], 1) << name;
    EXPECT_EQ(header[3], 8) << name;
    EXPECT_EQ(header[65], 1) << name;
    // Bytes 66 and 67 hold the line length, low byte first, so the low byte alone decides whether
    // it is even.
    EXPECT_EQ(header[66] % 2, 0) << name << ": lines are padded to an even length";
    uint8_t palette[768];
    uint8_t* pixels = nullptr;
    uint16_t w = 0, h = 0;
    ASSERT_EQ(load_pcx(name, &pixels, &w, &h, nullptr, palette), 0) << name;
    // Copying the top two bits into the bottom keeps the full range: 63 becomes 252 | 3 = 255, and
    // 28 becomes 112 | 1 = 113.
    for (int e = 0; e < 15; ++e)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(palette[3 * e + c], (reserved[e][c] << 2) | (reserved[e][c] >> 4))
            << name << " entry " << e;
    // Colours 1-14 look the same over both object palettes; 0 is transparent.
    std::set<int> outside;
    // Widening before the multiplication keeps the product of two 16-bit sizes from overflowing
    // int.
    for (size_t i = 0; i < size_t(w) * h; ++i)
      if (pixels[i] > 14) outside.insert(pixels[i]);
    EXPECT_TRUE(outside.empty()) << name;
    mem_free(pixels);
  }
}

TEST_F(Art, FontHas95DistinctCellsWithABlankGap) {
  Font font;
  ASSERT_EQ(font_load(font, "FONT6X7.PCX"), 0);
  // 95 characters of 6 columns each, side by side in one strip.
  EXPECT_EQ(font.width, 570);
  EXPECT_EQ(font.glyph_width, 6);
  EXPECT_EQ(font.glyph_height, 7);
  std::set<std::vector<uint8_t>> cells;
  // Cell k is character 32 + k, from space to tilde. For example 'A' is k = 33 and starts at
  // column 198.
  for (int k = 0; k < 95; ++k) {
    std::vector<uint8_t> cell;
    for (int r = 0; r < 7; ++r) {
      // Reduced to 0 or 1, so two glyphs that differ only in colour count as repeats.
      for (int c = 0; c < 6; ++c) cell.push_back(font.rows[r][6 * k + c] != 0);
      EXPECT_EQ(font.rows[r][6 * k + 5], 0) << "character " << 32 + k;
    }
    EXPECT_TRUE(cells.insert(cell).second) << "character " << 32 + k << " repeats a glyph";
    // Only the space may be empty.
    const bool blank = std::count(cell.begin(), cell.end(), 1) == 0;
    EXPECT_EQ(blank, k == 0) << "character " << 32 + k;
  }
  bitmap_free(&font);
}

TEST_F(Art, PointerHasItsHotSpotAtTheCentre) {
  Bitmap pointer;
  ASSERT_EQ(load_picture("pointer.pcx", pointer, nullptr), 0);
  // An odd size has a single middle pixel: with a width of 15, column 7 has seven columns on
  // either side.
  EXPECT_EQ(pointer.width % 2, 1);
  EXPECT_EQ(pointer.height % 2, 1);
  EXPECT_NE(pointer.rows[pointer.height / 2][pointer.width / 2], 0);
  EXPECT_EQ(pointer.rows[0][0], 0);  // transparent corners
  bitmap_free(&pointer);
}

TEST_F(Art, CockpitRowsAreSingleRunsAcrossTheScreen) {
  CockpitOverlay cockpit;
  ASSERT_EQ(load_picture("cockpit.pcc", cockpit, nullptr), 0);
  // The cockpit is both the overlay and the picture its spans are measured from.
  ASSERT_EQ(overlay_prepare(cockpit, cockpit), 0);
  EXPECT_EQ(cockpit.width, 320);
  EXPECT_LE(cockpit.height, 100);
  for (int r = 0; r < cockpit.height; ++r) {
    const uint8_t* row = cockpit.rows[r];
    const int left = cockpit.span_left[r], right = cockpit.span_right[r];
    ASSERT_LE(left, right) << "row " << r;
    // Both span ends are inclusive. A hole inside the run fails here, and so does an empty row,
    // whose span is the whole width.
    for (int x = 0; x < cockpit.width; ++x)
      EXPECT_EQ(row[x] != 0, x >= left && x <= right) << "row " << r << " column " << x;
  }
  EXPECT_EQ(cockpit.span_left[cockpit.height - 1], 0);  // the bottom row spans the screen
  EXPECT_EQ(cockpit.span_right[cockpit.height - 1], 319);
  // Releases the span tables along with the pixels and rows.
  overlay_free(&cockpit);
}

TEST_F(Art, AboutPictureIsThePictureTheViewerExpects) {
  Bitmap about;
  ASSERT_EQ(load_picture("about.pcx", about, nullptr), 0);
  EXPECT_EQ(about.width, 200);  // the start-up check of its pixels lives with the viewer
  EXPECT_EQ(about.height, 100);
  bitmap_free(&about);
}

}  // namespace
