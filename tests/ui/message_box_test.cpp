#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/run.h"
#include "gfx2d/bitmap.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/session.h"
#include "support/png_read.h"
#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

class MessageBox : public testing::Test {
 protected:
  Bitmap back;
  Font font;
  void SetUp() override {
    headless_reset();
    set_video_mode(VIDEO_MODE_320X200);
    ASSERT_EQ(bitmap_alloc(back, 320, 200, 8, nullptr), 0);
    std::fill(back.pixels, back.pixels + 64000, 9);
    // A 6 x 7 font whose cells all differ, so every character shows as itself.
    ASSERT_EQ(bitmap_alloc(font, 570, 7, 8, nullptr), 0);
    for (int i = 0; i < 570 * 7; ++i) font.pixels[i] = uint8_t((i * 2654435761u >> 13) & 1);
    font.glyph_width = 6;
    font.glyph_height = 7;
    message_box_setup(&back, &font);
    palette_set_entry(0, 5, 6, 7);
  }
  void TearDown() override {
    message_box_setup(nullptr, nullptr);
    bitmap_free(&back);
    bitmap_free(&font);
    headless_reset();
  }
  // The back buffer as it was, with the three lines drawn at column 40, rows 0, 10, 20.
  Bytes expected(const char* title, const char* message) {
    Bitmap copy;
    bitmap_alloc(copy, 320, 200, 8, nullptr);
    std::fill(copy.pixels, copy.pixels + 64000, 9);
    draw_text(font, copy, 40, 0, title, 1);
    draw_text(font, copy, 40, 10, message, 1);
    draw_text(font, copy, 40, 20, "-- PRESS ANY KEY --", 1);
    Bytes out(copy.pixels, copy.pixels + 64000);
    bitmap_free(&copy);
    return out;
  }
  Bytes shown() const { return {headless_screen_pixels(), headless_screen_pixels() + 64000}; }
  Bytes entry0() const { return {headless_palette(), headless_palette() + 3}; }
};

TEST_F(MessageBox, ShowsTheThreeLinesAndWaitsFiveSeconds) {
  const uint32_t start = clock_now();
  testing::internal::CaptureStderr();
  EXPECT_EQ(message_box(" STOP!", "Cannot open \"%s\".\nDOS ERROR #%ld.", "geo\\x.GEO", 2L), 0);
  // The terminal gets the same text on one line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "STOP! Cannot open \"geo\\x.GEO\". DOS ERROR #2.\n");
  // One presented frame and 350 refreshes, 1/70 s each: 5.014 s (349 would be 5.000).
  EXPECT_EQ(clock_now() - start, 501u);
  const Bytes want = expected(" STOP!", "Cannot open \"geo\\x.GEO\".\nDOS ERROR #2.");
  EXPECT_EQ(Bytes(back.pixels, back.pixels + 64000), want);
  EXPECT_EQ(shown(), want);
  EXPECT_EQ(entry0(), Bytes({0, 0, 0}));
}

TEST_F(MessageBox, AWaitingKeyEndsTheWaitAndStaysQueued) {
  headless_push_key('q');
  const uint32_t start = clock_now();
  EXPECT_EQ(message_box(" STOP!", "Too many vertex per polygon to read !!!"), 0);
  EXPECT_EQ(clock_now() - start, 2u);  // the presented frame and one refresh
  EXPECT_EQ(entry0(), Bytes({0, 0, 0}));
  ASSERT_TRUE(key_available());
  EXPECT_EQ(key_read(), 'q');
}

// The capture and the log line of a box show it as it looks while it waits, red behind
// the text, under a name of its own: the frame's present that follows keeps its own.
TEST_F(MessageBox, ItsCaptureShowsTheRedWaitUnderItsOwnName) {
  ScratchDir dir;
  setenv("ZOLT_VIDEO", "headless", 1);
  setenv("ZOLT_CAPTURE", "f%03d.png", 1);
  setenv("ZOLT_FRAMELOG", "log.txt", 1);
  ASSERT_EQ(desktop_init(), 0);
  unsetenv("ZOLT_CAPTURE");
  unsetenv("ZOLT_FRAMELOG");
  set_video_mode(VIDEO_MODE_320X200);
  ASSERT_EQ(platform_frame_begin(), 0u);
  headless_push_key(' ');
  message_box(" STOP!", "Too many vertex per polygon to read !!!");
  present_frame(back);
  platform_shutdown();

  IndexedPng box, frame;
  ASSERT_TRUE(read_png("f000-box.png", box));
  ASSERT_TRUE(read_png("f000.png", frame));
  EXPECT_EQ(box.indices, expected(" STOP!", "Too many vertex per polygon to read !!!"));
  EXPECT_EQ(frame.indices, box.indices);
  EXPECT_EQ(box.palette[0].red, 255);
  EXPECT_EQ(box.palette[0].green, 0);
  EXPECT_EQ(frame.palette[0].red, 0);
  const std::string log(reinterpret_cast<const char*>(read_file("log.txt").data()),
                        read_file("log.txt").size());
  const size_t first_end = log.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_EQ(log.substr(0, 2), "0 ");
  EXPECT_EQ(log.substr(first_end - 12, 13), " message box\n");
  EXPECT_EQ(log.substr(first_end + 1, 2), "0 ");
  EXPECT_EQ(log.find("message box", first_end), std::string::npos);
}

TEST_F(MessageBox, TextIsPlainAndCutAtTheRightEdge) {
  headless_push_key(' ');
  const std::string name(80, 'n');
  message_box("100% sure", "Sorry, no memory to open \"%s\"", name.c_str());
  EXPECT_EQ(shown(), expected("100% sure", ("Sorry, no memory to open \"" + name + "\"").c_str()));
}

}  // namespace
