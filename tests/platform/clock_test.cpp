// The frame clock on the headless virtual clock: presents and retraces let time pass.
#include "platform/clock.h"

#include "platform/display.h"
#include "test_env.h"

namespace {

// Turns counts of frames and retraces into virtual time, so the tests can check exact clock and
// tick values without waiting. Without a started run, a present is worth 1/70 s, as 7 presents
// giving 10 hundredths show.
class ClockTest : public PlatformTest {
 protected:
  void present(int n) {
    Bitmap b = frame();
    for (int i = 0; i < n; ++i) present_frame(b);
  }
  void retrace(int n) {
    for (int i = 0; i < n; ++i) wait_vertical_retrace();
  }
};

TEST_F(ClockTest, PresentsAndRetracesAdvanceTheVirtualClock) {
  struct Case {
    int fps;
    int presents, retraces;
    uint32_t hundredths;
  } cases[] = {
      {70, 7, 0, 10},    {70, 70, 0, 100},      {70, 1, 0, 1},  // 1/70 s is 1.43 hundredths
      {70, 0, 350, 500},                                        // the message box's wait
      {35, 7, 0, 20},    {0, 70, 0, 100},                       // unpaced keeps 1/70 s per frame
      {60, 6, 7, 20},    {1000, 1000, 70, 200},
  };
  // Retraces last 1/70 s whatever the fps: at 60 fps, 6 presents give 10 hundredths and 7 retraces
  // another 10, so 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fps " << c.fps << " presents " << c.presents);
    PlatformConfig config;
    config.fps = c.fps;
    ASSERT_EQ(start(config), 0);
    EXPECT_EQ(clock_now(), 0u);
    present(c.presents);
    retrace(c.retraces);
    EXPECT_EQ(clock_now(), c.hundredths);
    platform_shutdown();
  }
}

TEST_F(ClockTest, HundredTicksAreTheClock) {
  set_tick_rate(100);
  // 140 presents at 1/70 s are 2 s, hence 200 ticks.
  present(140);
  EXPECT_EQ(tick_rate, 100);
  EXPECT_EQ(ticks_now(), 200u);
  EXPECT_EQ(ticks_now(), clock_now());
  timer_restore();
  EXPECT_EQ(tick_rate, 100);
}

TEST_F(ClockTest, OtherRatesCountFromSetTickRate) {
  present(7);  // the counter starts at set_tick_rate, not at program start
  set_tick_rate(1000);
  EXPECT_EQ(tick_count, 0u);
  struct Step {
    int presents;
    // Ticks are totals since set_tick_rate, rounded down only when read: 1, 2, 70 and 140 presents
    // in all. Rounding each step would give 14 + 14 + 971 = 999, not 1000.
    uint32_t ticks;
  } steps[] = {{0, 0}, {1, 14}, {1, 28}, {68, 1000}, {70, 2000}};
  for (const Step& s : steps) {
    present(s.presents);
    EXPECT_EQ(ticks_now(), s.ticks);
    EXPECT_EQ(tick_count, s.ticks);
  }
  timer_restore();
  EXPECT_EQ(tick_rate, 100);
  // Ticks again include the 7 presents before set_tick_rate: 147 presents make 210 hundredths.
  EXPECT_EQ(ticks_now(), clock_now());
}

TEST_F(ClockTest, AdvanceClockForTests) {
  headless_advance_clock(250);
  EXPECT_EQ(clock_now(), 250u);
}

}  // namespace

namespace {

TEST_F(ClockTest, StartingTheRunKeepsTheRateAndCountsFromThere) {
  set_tick_rate(100);
  headless_advance_clock(500);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(tick_rate, 100);
  // The 500 hundredths advanced before start no longer count.
  EXPECT_EQ(ticks_now(), 0u);
  present(70);
  EXPECT_EQ(ticks_now(), 100u);
  platform_shutdown();
  // Shutdown zeroes the clock too, and later presents still advance it.
  EXPECT_EQ(clock_now(), 0u);
  present(7);
  EXPECT_EQ(clock_now(), 10u);
}

}  // namespace
