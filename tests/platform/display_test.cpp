// Display front end: palette programming, video modes and frame presentation (headless).
#include "platform/display.h"

#include <cstring>
#include <vector>

#include "test_env.h"

namespace {

class DisplayTest : public PlatformTest {};

// Fills the palette with 7s so that untouched entries show.
void prefill_palette() {
  std::vector<uint8_t> sevens(768, 7);
  palette_write(sevens.data(), 0, 256);
}

TEST_F(DisplayTest, PaletteWriteProgramsExactlyTheEntriesAsked) {
  struct Case {
    int first, count;
    int lo, hi;  // entries expected to change
  } cases[] = {
      {0, 7, 0, 6},        {0, 256, 0, 255},
      {10, 1, 10, 10},     {0x105, 2, 5, 6},  // first is taken modulo 256
      {250, 10, 250, 255},                    // cut at the last entry instead of running past it
      {3, 0, -1, -1},      {3, -4, -1, -1},
  };
  std::vector<uint8_t> rgb(3 * 300);
  // Values run from 1 to 60, so they fit in six bits and come back unchanged.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i % 60 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
    prefill_palette();
    palette_write(rgb.data(), c.first, c.count);
    const uint8_t* pal = headless_palette();
    for (int e = 0; e < 256; ++e) {
      bool written = e >= c.lo && e <= c.hi;
      for (int k = 0; k < 3; ++k) {
        // Source data is read from its start, not from the position of the first entry: writing
        // entry 10 alone takes rgb[0] to rgb[2], which are 1, 2 and 3.
        uint8_t want = written ? rgb[3 * (e - c.lo) + k] : 7;
        ASSERT_EQ(pal[3 * e + k], want) << "entry " << e;
      }
    }
  }
}

TEST_F(DisplayTest, PaletteComponentsKeepSixBits) {
  uint8_t rgb[3] = {0xFF, 0x40, 63};
  palette_write(rgb, 9, 1);
  // Entry 9 starts at byte 3 x 9 = 27. Components are masked to the low six bits, not scaled, so
  // 0xFF becomes 63 and 0x40 becomes 0.
  EXPECT_EQ(headless_palette()[27], 63);
  EXPECT_EQ(headless_palette()[28], 0);
  EXPECT_EQ(headless_palette()[29], 63);
}

TEST_F(DisplayTest, PaletteSetEntryTurnsColourZeroRedAndBack) {
  prefill_palette();
  palette_set_entry(0, 63, 0, 0);
  // Six bytes cover entries 0 and 1, so a write that spills into the neighbour would show.
  EXPECT_EQ(std::vector<uint8_t>(headless_palette(), headless_palette() + 6),
            (std::vector<uint8_t>{63, 0, 0, 7, 7, 7}));
  palette_set_entry(0, 0, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(headless_palette(), headless_palette() + 6),
            (std::vector<uint8_t>{0, 0, 0, 7, 7, 7}));
}

TEST_F(DisplayTest, VideoModeRebuildsRowsAndReturnsThePreviousMode) {
  // Set beforehand so that the 0 expected after the mode change proves the flag was cleared. The
  // same is done before the return to text mode.
  screen.flags = BITMAP_PLANAR;
  EXPECT_EQ(set_video_mode(VIDEO_MODE_320X200), VIDEO_MODE_TEXT);
  EXPECT_EQ(screen.flags, 0);
  EXPECT_EQ(screen.rows[0], screen.pixels);
  EXPECT_EQ(screen.rows[1], screen.pixels + 320);
  // Row 199 starts 199 x 320 = 63680 bytes into the pixels.
  EXPECT_EQ(screen.rows[199], screen.pixels + 63680);
  uint8_t* row5 = screen.rows[5];
  screen.flags = BITMAP_PLANAR;
  EXPECT_EQ(set_video_mode(VIDEO_MODE_TEXT), VIDEO_MODE_320X200);
  EXPECT_EQ(screen.flags, 0);
  EXPECT_EQ(screen.rows[5], row5);  // text mode leaves the rows alone
  EXPECT_EQ(set_video_mode(VIDEO_MODE_TEXT), VIDEO_MODE_TEXT);
}

// Setting mode 0x13 loads the VGA's default palette over whatever was programmed before.
TEST_F(DisplayTest, Mode13LoadsTheDefaultVgaPalette) {
  struct Case {
    int entry;
    uint8_t r, g, b;
  } cases[] = {
      {0, 0, 0, 0},     {1, 0, 0, 42},     {6, 42, 21, 0},    {7, 42, 42, 42},   {8, 21, 21, 21},
      {14, 63, 63, 21}, {15, 63, 63, 63},  {16, 0, 0, 0},     {21, 17, 17, 17},  {28, 45, 45, 45},
      {31, 63, 63, 63}, {32, 0, 0, 63},    {33, 16, 0, 63},   {36, 63, 0, 63},   {40, 63, 0, 0},
      {44, 63, 63, 0},  {48, 0, 63, 0},    {52, 0, 63, 63},   {55, 0, 16, 63},   {56, 31, 31, 63},
      {81, 49, 45, 63}, {104, 0, 0, 28},   {129, 17, 14, 28}, {155, 26, 20, 28}, {177, 4, 0, 16},
      {201, 10, 8, 16}, {227, 15, 11, 16}, {247, 11, 12, 16}, {248, 0, 0, 0},    {255, 0, 0, 0},
  };
  // Several default entries are black, so the palette is filled with 7s first to show that those
  // zeros are really written.
  prefill_palette();
  set_video_mode(VIDEO_MODE_320X200);
  // This pointer is used again after later palette changes, so it must keep showing the live
  // palette. That is also why the contents are copied into a vector for the comparison at the end.
  const uint8_t* pal = headless_palette();
  for (const Case& c : cases) {
    EXPECT_EQ(std::vector<uint8_t>(pal + 3 * c.entry, pal + 3 * c.entry + 3),
              (std::vector<uint8_t>{c.r, c.g, c.b}))
        << "entry " << c.entry;
  }
  // Every mode set loads it again, and nothing programmed before shows through.
  const std::vector<uint8_t> first(pal, pal + 768);
  std::vector<uint8_t> nines(768, 9);
  palette_write(nines.data(), 0, 256);
  set_video_mode(VIDEO_MODE_320X200);
  EXPECT_EQ(std::vector<uint8_t>(pal, pal + 768), first);
}

TEST_F(DisplayTest, PresentCopiesOnlyTheFirst64000Bytes) {
  std::vector<uint8_t> big(400 * 300);
  // Neighbouring bytes differ, so a copy shifted by a byte or started at the wrong place would not
  // match.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
  Bitmap b;
  b.width = 400;
  b.height = 300;
  b.bits_per_pixel = 8;
  b.pixels = big.data();
  set_video_mode(VIDEO_MODE_320X200);
  present_frame(b);
  // The bytes are copied as they lie in memory: 64000 bytes are the first 160 rows of 400 pixels,
  // not a 320 x 200 corner cut out of the picture.
  EXPECT_EQ(std::memcmp(headless_screen_pixels(), big.data(), 64000), 0);
  // The headless screen and screen.pixels are the same memory, so drawing into screen needs no
  // copy to be seen there.
  EXPECT_EQ(headless_screen_pixels(), screen.pixels);
}

TEST_F(DisplayTest, RetraceStatusHasBitThree) {
  // Bit 3 of the VGA input status register is set during vertical retrace, and the headless wait
  // must report it too.
  EXPECT_TRUE(wait_vertical_retrace() & 0x08);
}

}  // namespace
