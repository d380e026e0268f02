// Window geometry, pointer mapping, palette conversion and pacing: the pure parts of
// the sdl backend.
#include <vector>

#include "platform/pacer.h"
#include "platform/pixel_convert.h"
#include "platform/view_fit.h"
#include "test_env.h"

namespace {

TEST(ViewFit, LetterBoxesTheFourThreePicture) {
  struct Case {
    int w, h;
    ViewRect want;
    int fx, fy;
  } cases[] = {
      {960, 720, {0, 0, 960, 720}, 3, 3},       {320, 240, {0, 0, 320, 240}, 1, 1},
      {1280, 720, {160, 0, 960, 720}, 3, 3},    {800, 900, {0, 150, 800, 600}, 2, 3},
      {2560, 1440, {320, 0, 1920, 1440}, 6, 7}, {100, 50, {17, 0, 66, 50}, 1, 1},
  };
  for (const Case& c : cases) {
    ViewRect r = view_fit(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    int fx, fy;
    view_sharp_factors(r, &fx, &fy);
    EXPECT_EQ(fx, c.fx);
    EXPECT_EQ(fy, c.fy);
  }
}

TEST(ViewFit, PointerMapsOntoDriverUnits) {
  ViewRect r = view_fit(1280, 720);  // bars of 160 at each side
  struct Case {
    int wx, wy, x, y;
  } cases[] = {
      {160, 0, 0, 0},  {1119, 719, 639, 199}, {640, 360, 320, 100},
      {0, 0, -107, 0}, {1279, 0, 746, 0},     {161, 3, 1, 0},
  };
  for (const Case& c : cases) {
    int x, y;
    view_map_pointer(r, c.wx, c.wy, &x, &y);
    EXPECT_EQ(x, c.x) << c.wx;
    EXPECT_EQ(y, c.y) << c.wy;
  }
}

TEST(PixelConvert, SixBitComponentsSpreadOverEightBits) {
  std::vector<uint8_t> pal(768, 0);
  uint8_t entries[][3] = {{0, 0, 0}, {63, 63, 63}, {32, 16, 1}, {0x7F, 0, 0}};
  for (int i = 0; i < 4; ++i) std::copy(entries[i], entries[i] + 3, pal.begin() + 3 * i);
  uint32_t lut[256];
  pixel_build_lut(pal.data(), lut);
  EXPECT_EQ(lut[0], 0xFF000000u);
  EXPECT_EQ(lut[1], 0xFFFFFFFFu);
  EXPECT_EQ(lut[2], 0xFF824104u);
  EXPECT_EQ(lut[3], 0xFFFF0000u);  // the DAC ignores the top bits
  uint8_t src[2 * 11];
  for (int i = 0; i < 22; ++i) src[i] = static_cast<uint8_t>(i % 4);
  std::vector<uint32_t> dst(2 * 12, 0xDEADBEEF);  // a pitch wider than the row
  pixel_convert(src, 11, 2, lut, dst.data(), 12 * 4);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 11; ++x) EXPECT_EQ(dst[y * 12 + x], lut[src[y * 11 + x]]);
    EXPECT_EQ(dst[y * 12 + 11], 0xDEADBEEFu);
  }
}

TEST(Pacer, KeepsFramesOnTheirDueTimesWithoutDrift) {
  constexpr uint64_t NS = 1000000000ull;
  Pacer p;
  uint64_t now = 5 * NS;
  EXPECT_EQ(pacer_step(&p, now, 70), NS / 70);  // the first frame runs from here
  for (int k = 1; k <= 700; ++k) {
    now = 5 * NS + k * NS / 70 + 1000;  // each frame finishes 1 us after its due time ...
    now -= 2000;                        // ... or rather 1 us before it
    uint64_t sleep = pacer_step(&p, now, 70);
    EXPECT_EQ(now + sleep, 5 * NS + (k + 1) * NS / 70) << k;
  }
  EXPECT_EQ(pacer_step(&p, now + NS, 70), 0u);  // a stall: no catching up
  EXPECT_EQ(pacer_step(&p, now + NS + 1000, 70), NS / 70 - 1000);
  EXPECT_EQ(pacer_step(&p, now, 0), 0u);
}

}  // namespace
