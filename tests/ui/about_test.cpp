// About effect: zoom-in and rest placement, the hold, the paced spin and fly-off, the
// rotated quadrilateral and the textured span filler.
#include "ui/about.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>

#include "gfx2d/bitmap.h"
#include "math3d/trig.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "render/clip.h"

namespace {

struct Box {
  int left, top, right, bottom, pixels;  // inclusive bounds of the drawn pixels, and their count
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom
             << ") n=" << b.pixels;
}

class AboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_reset();
    set_tick_rate(100);
    trig_tables_init();
    make_target(320, 200);
    make_picture(100, 80);
    std::memset(&effect, 0, sizeof effect);
  }
  void TearDown() override {
    bitmap_free(&target);
    bitmap_free(&picture);
  }
  void make_target(int w, int h) {
    bitmap_free(&target);
    ASSERT_EQ(bitmap_alloc(target, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 8, nullptr),
              0);
    bitmap_clear(target);
  }
  // Every pixel non-zero and telling of its place.
  void make_picture(int w, int h) {
    bitmap_free(&picture);
    ASSERT_EQ(bitmap_alloc(picture, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 8, nullptr),
              0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) picture.rows[y][x] = static_cast<uint8_t>((x + 3 * y) % 250 + 1);
  }
  void start(uint8_t rotate) { about_start(effect, &target, &picture, 10, 128, 20, rotate, 400); }
  // One frame: clear, step; the clock then moves on by the given ticks.
  void frame(uint32_t ticks_after = 1) {
    bitmap_clear(target);
    about_step(effect);
    headless_advance_clock(ticks_after);
  }
  Box drawn() const {
    Box b{target.width, target.height, -1, -1, 0};
    for (int y = 0; y < target.height; ++y)
      for (int x = 0; x < target.width; ++x)
        if (target.rows[y][x] != 0) {
          b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y),
               b.pixels + 1};
        }
    return b;
  }
  // Runs zoom-in and hold up to the frame that starts the spin (it draws the rest picture);
  // the clock then moves on by one tick.
  void run_to_spin() {
    start(1);
    while (effect.state == ABOUT_ZOOM_IN) frame(0);
    headless_advance_clock(400);
    frame(1);
    ASSERT_EQ(effect.state, ABOUT_SPIN);
  }

  Bitmap target;
  Bitmap picture;
  AboutEffect effect;
};

TEST_F(AboutTest, ZoomsInOverTwentyOneFramesOntoTheCentre) {
  start(1);
  frame(0);
  // Divisor 10: the picture is 1280 x 1024 about the centre, with its corner at
  // (-480, -412); the target shows source columns 37..62 and rows 32..47.
  EXPECT_EQ(drawn(), (Box{0, 0, 319, 199, 64000}));
  EXPECT_EQ(target.rows[0][0], picture.rows[32][37]);
  EXPECT_EQ(target.rows[199][319], picture.rows[47][62]);
  for (int f = 2; f <= 20; ++f) {
    frame(0);
    ASSERT_EQ(effect.state, ABOUT_ZOOM_IN) << f;
  }
  frame(0);  // the 21st frame, divisor 127
  EXPECT_EQ(effect.state, ABOUT_HOLD);
  EXPECT_EQ(effect.scale, 128 << 16);
  frame(0);
  EXPECT_EQ(drawn(), (Box{110, 60, 209, 139, 8000}));
  EXPECT_EQ(target.rows[60][110], picture.rows[0][0]);
  EXPECT_EQ(target.rows[139][209], picture.rows[79][99]);
}

TEST_F(AboutTest, WithoutRotationItEndsAfterTheHold) {
  start(0);
  while (effect.state == ABOUT_ZOOM_IN) frame(0);
  headless_advance_clock(399);
  frame(0);
  EXPECT_EQ(effect.state, ABOUT_HOLD);
  headless_advance_clock(1);
  frame(0);  // the last rest frame still shows the picture
  EXPECT_EQ(effect.state, ABOUT_INACTIVE);
  EXPECT_EQ(drawn().pixels, 8000);
  frame(0);
  EXPECT_EQ(drawn().pixels, 0);
}

TEST_F(AboutTest, SpinIsPacedAgainstTheClock) {
  struct Case {
    const char* name;
    uint32_t elapsed;
    uint8_t state;
    float angle, step;
  };
  const Case cases[] = {
      {"on time", 10, ABOUT_SPIN, 0.5f, 0.6f},
      {"slow: catches up once", 11, ABOUT_SPIN, 0.5f + 0.6f, 0.6f + 0.14f},
      {"slowest catch-up", 20, ABOUT_SPIN, 0.5f + 0.6f, 0.6f + 0.14f},
      {"too slow: abandoned", 21, ABOUT_INACTIVE, 0.5f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_to_spin();
    EXPECT_EQ(about_angle, 0.0f);
    EXPECT_EQ(about_angle_step, 0.5f);
    headless_advance_clock(c.elapsed - 1);
    frame(0);
    EXPECT_EQ(effect.state, c.state);
    EXPECT_EQ(about_angle, c.angle);
    EXPECT_EQ(about_angle_step, c.step);
    EXPECT_GT(drawn().pixels, 0);  // the frame itself is still drawn
  }
}

TEST_F(AboutTest, ReachingTheEndAngleFliesOffEvenAfterATooSlowFrame) {
  for (uint32_t elapsed : {1u, 50u}) {
    SCOPED_TRACE(elapsed);
    run_to_spin();
    about_angle = 358.5f;  // 359.0, not 360, ends the spin
    about_angle_step = 0.4f;
    frame(0);
    EXPECT_EQ(about_angle, 358.9f);
    EXPECT_EQ(effect.state, ABOUT_SPIN);
    about_angle_step = 0.2f;
    headless_advance_clock(elapsed);
    frame(0);
    EXPECT_EQ(effect.state, ABOUT_FLY_OFF);
  }
}

TEST_F(AboutTest, FlyOffGrowsThePictureForItsStepsThenEnds) {
  run_to_spin();
  int spin_frames = 0;
  while (effect.state == ABOUT_SPIN) frame(1), ++spin_frames;
  EXPECT_EQ(spin_frames, 81);  // 0.5 degree per frame, 0.1 more each frame, up to 359
  ASSERT_EQ(effect.state, ABOUT_FLY_OFF);
  int previous = 0, fly_frames = 0;
  while (effect.state == ABOUT_FLY_OFF) {
    frame(1);
    ++fly_frames;
    EXPECT_GE(drawn().pixels, previous) << fly_frames;
    previous = drawn().pixels;
  }
  EXPECT_EQ(fly_frames, 20);
  EXPECT_EQ(effect.state, ABOUT_INACTIVE);
  frame(1);
  EXPECT_EQ(drawn().pixels, 0);

  // A slow fly-off frame catches up one step as well.
  run_to_spin();
  while (effect.state == ABOUT_SPIN) frame(1);
  frame(15);
  frame(1);
  EXPECT_EQ(effect.steps_left, 20 - 3);
}

TEST_F(AboutTest, StartIgnoresZeroStepsAndReversedScalesAndRestartsOtherwise) {
  start(1);
  frame(0);
  frame(0);
  AboutEffect before;
  std::memcpy(&before, &effect, sizeof effect);
  about_start(effect, &target, &picture, 10, 128, 0, 0, 5);
  EXPECT_EQ(std::memcmp(&before, &effect, sizeof effect), 0);
  about_start(effect, &target, &picture, 129, 128, 20, 0, 5);
  EXPECT_EQ(std::memcmp(&before, &effect, sizeof effect), 0);
  run_to_spin();
  start(1);  // a new About command starts from the first frame
  EXPECT_EQ(effect.state, ABOUT_ZOOM_IN);
  EXPECT_EQ(effect.scale, 10 << 16);
  EXPECT_EQ(effect.scale_step, (118 << 16) / 20);
  EXPECT_EQ(effect.steps_left, 20);
}

TEST_F(AboutTest, UnrotatedQuadrilateralIs129Over128AsTall) {
  struct Case {
    int target_w, target_h, picture_w, picture_h;
    Box box;
  };
  const Case cases[] = {
      {320, 200, 100, 80, {110, 60, 209, 139, 100 * 80}},
      // 400 rows: half height 25800 / 128 = 201, two rows more than the picture.
      {320, 480, 100, 400, {110, 39, 209, 440, 100 * 402}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture_h);
    make_target(c.target_w, c.target_h);
    make_picture(c.picture_w, c.picture_h);
    draw_rotated(target, picture, static_cast<int16_t>(c.target_w / 2),
                 static_cast<int16_t>(c.target_h / 2), 128, 0.0f);
    EXPECT_EQ(drawn(), c.box);
    EXPECT_EQ(target.rows[c.box.top][c.box.left], picture.rows[0][0]);
    EXPECT_EQ(clip_window.x_max, 16 * c.target_w - 1);
    EXPECT_EQ(clip_window.y_max, 16 * c.target_h - 1);
  }
}

TEST_F(AboutTest, RotatedQuadrilateralIsClippedToTheTarget) {
  draw_rotated(target, picture, 160, 100, 10, 30.0f);  // 12.8 times as large, turned
  EXPECT_EQ(drawn(), (Box{0, 0, 319, 199, 64000}));
  bitmap_clear(target);
  draw_rotated(target, picture, 0, 0, 128, 45.0f);  // centred on the corner
  const Box b = drawn();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_LT(b.right, 70);
  EXPECT_LT(b.bottom, 70);
  EXPECT_GT(b.pixels, 2000);
  bitmap_clear(target);
  draw_rotated(target, picture, 160, 100, 0, 0.0f);  // no size: nothing, no division
  EXPECT_EQ(drawn().pixels, 0);
}

// A polygon of screen points (whole pixels times 16) with texture points.
ClipPolygon polygon(std::initializer_list<std::array<int32_t, 4>> points) {
  ClipPolygon p{};
  for (const auto& q : points) {
    ClipVertex& v = p.vertices[p.count++];
    v.x = q[0];
    v.y = q[1];
    v.u = q[2];
    v.v = q[3];
  }
  return p;
}

TEST_F(AboutTest, TexturedFillCoversPixelsFromTheLeftTopBoundary) {
  struct Case {
    const char* name;
    ClipPolygon polygon;
    Box box;
  };
  const Case cases[] = {
      {"two vertices", polygon({{160, 48, 0, 0}, {480, 160, 0, 0}}), {320, 200, -1, -1, 0}},
      {"aligned square",
       polygon({{160, 48, 0, 0}, {480, 48, 320, 0}, {480, 160, 320, 112}, {160, 160, 0, 112}}),
       {10, 3, 29, 9, 140}},
      {"top at 2.5 rows",
       polygon({{160, 40, 0, 0}, {480, 40, 320, 0}, {480, 160, 320, 112}, {160, 160, 0, 112}}),
       {10, 3, 29, 9, 140}},
      {"left edge past a pixel",
       polygon({{161, 48, 0, 0}, {480, 48, 320, 0}, {480, 160, 320, 112}, {161, 160, 0, 112}}),
       {11, 3, 29, 9, 133}},
      {"anticlockwise",
       polygon({{160, 48, 0, 0}, {160, 160, 0, 112}, {480, 160, 320, 112}, {480, 48, 320, 0}}),
       {320, 200, -1, -1, 0}},
      {"beyond the target",
       polygon({{-1600, -160, 0, 0},
                {8000, -160, 320, 0},
                {8000, 4000, 320, 112},
                {-1600, 4000, 0, 112}}),
       {0, 0, 319, 199, 64000}},
      {"flat", polygon({{160, 48, 0, 0}, {480, 48, 0, 0}, {320, 48, 0, 0}}), {320, 200, -1, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bitmap_clear(target);
    fill_textured_polygon(target, picture, c.polygon);
    EXPECT_EQ(drawn(), c.box);
  }
  // The aligned square maps texel for texel.
  bitmap_clear(target);
  fill_textured_polygon(target, picture, cases[1].polygon);
  for (int r = 0; r < 7; ++r)
    for (int m = 0; m < 20; ++m)
      ASSERT_EQ(target.rows[3 + r][10 + m], picture.rows[r][m]) << m << "," << r;
}

}  // namespace
