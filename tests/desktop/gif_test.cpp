// Animated GIFs decoded back with giflib: indices, palettes, enlargement, the choice of
// frames and their delays, and a disk that fills up during a recording.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/desktop_env.h"
#include "desktop/gif_capture.h"
#include "desktop/gif_recorder.h"
#include "desktop/gif_write.h"
#include "desktop/notice.h"
#include "platform/mem.h"
#include "support/file_size_limit.h"
#include "support/gif_read.h"
#include "support/scratch_dir.h"

namespace {

constexpr uint64_t MS = 1000000ull;

struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
};

// A picture that tells its number by its pixels and its palette, with the index pattern
// different in every row and column.
Picture picture(int number, bool own_palette = false) {
  Picture p;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) p.pixels[y * 320 + x] = static_cast<uint8_t>(x + 3 * y + number);
  }
  for (int i = 0; i < 768; ++i)
    p.palette[i] = static_cast<uint8_t>((i + (own_palette ? 7 : 0)) % 64);
  return p;
}

// The index the program shows at GIF pixel (x, y) for a scale and shape.
uint8_t expected_index(const Picture& p, int x, int y, int scale, GifAspect aspect) {
  const int row = aspect == GifAspect::TALL ? y * 5 / (6 * scale) : y / scale;
  return p.pixels[row * 320 + x / scale];
}

TEST(GifWriter, FramesComeBackExactlyAtEveryScaleAndShape) {
  ScratchDir scratch;
  struct Case {
    int scale;
    GifAspect aspect;
    int width, height;
  } cases[] = {
      {1, GifAspect::SQUARE, 320, 200},
      {2, GifAspect::SQUARE, 640, 400},
      {1, GifAspect::TALL, 320, 240},
      {5, GifAspect::TALL, 1600, 1200},  // the screenshot's 5x6
  };
  const Picture frames[] = {picture(0), picture(1, true), picture(2)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    GifWriter writer;
    ASSERT_EQ(gif_writer_open(&writer, std::fopen("out.gif", "wb"), c.scale, c.aspect), 0);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(gif_writer_frame(&writer, frames[i].pixels.data(), frames[i].palette.data(), 3 + i),
                0);
    }
    ASSERT_EQ(gif_writer_close(&writer), 0);
    GifRead gif;
    ASSERT_TRUE(read_gif("out.gif", gif));
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const GifFrameRead& f = gif.frames[i];
      EXPECT_EQ(f.delay_cs, 3 + i);
      EXPECT_EQ(f.palette, palette_8bit(frames[i].palette.data())) << "frame " << i;
      EXPECT_EQ(f.local_palette, i == 1) << "only a changed palette is carried";
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          wrong += f.indices[size_t(y) * c.width + x] !=
                   expected_index(frames[i], x, y, c.scale, c.aspect);
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << i;
    }
  }
}

// Which recorded frames the GIF keeps, and for how long, for frames shown at given times.
struct Kept {
  std::vector<int> frames;  // the numbers of the frames in the GIF
  std::vector<int> delays;
};

Kept record(const std::vector<uint64_t>& times_ns, uint64_t end_ns) {
  GifRecorder recorder;
  EXPECT_EQ(gif_recorder_start(&recorder, std::fopen("timed.gif", "wb"), 1, GifAspect::SQUARE,
                               GifWhenFull::WAIT),
            0);
  for (size_t i = 0; i < times_ns.size(); ++i) {
    Picture p = picture(static_cast<int>(i));
    gif_recorder_add(&recorder, p.pixels.data(), p.palette.data(), times_ns[i]);
  }
  GifRecording result;
  EXPECT_EQ(gif_recorder_stop(&recorder, end_ns, &result), 0);
  GifRead gif;
  EXPECT_TRUE(read_gif("timed.gif", gif));
  Kept kept;
  int sum = 0;
  for (const GifFrameRead& f : gif.frames) {
    kept.frames.push_back(f.indices[0]);  // picture(n) starts with index n
    kept.delays.push_back(f.delay_cs);
    sum += f.delay_cs;
  }
  EXPECT_EQ(result.frames, gif.frames.size());
  EXPECT_EQ(result.hundredths, static_cast<uint32_t>(sum));
  return kept;
}

std::vector<uint64_t> every(double period_ms, int count) {
  std::vector<uint64_t> times;
  for (int i = 0; i < count; ++i) times.push_back(static_cast<uint64_t>(i * period_ms * MS + 0.5));
  return times;
}

TEST(GifRecorder, SamplesTheScreenAtMostEveryTwoHundredths) {
  ScratchDir scratch;
  struct Case {
    const char* what;
    std::vector<uint64_t> times;
    uint64_t end_ns;
    std::vector<int> frames;
    std::vector<int> delays;
  } cases[] = {
      // 70 a second: the frame on screen at every 0.02 s, five of each seven.
      {"70 fps", every(1000.0 / 70, 8), 8 * 1000 * MS / 70, {0, 1, 2, 4, 5, 7}, {2, 2, 2, 2, 2, 2}},
      // 50 a second and slower: every frame, each for the time it was shown.
      {"50 fps", every(20, 5), 100 * MS, {0, 1, 2, 3, 4}, {2, 2, 2, 2, 2}},
      {"35 fps", every(1000.0 / 35, 4), 4 * 1000 * MS / 35, {0, 1, 2, 3}, {3, 3, 3, 3}},
      // A stall: the frame before it stays as long as the screen showed it.
      {"stall", {0, 20 * MS, 520 * MS, 540 * MS}, 560 * MS, {0, 1, 2, 3}, {2, 50, 2, 2}},
      // Stopped at once: the one frame still lasts two hundredths.
      {"one frame", {5 * MS}, 5 * MS, {0}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kept kept = record(c.times, c.end_ns);
    EXPECT_EQ(kept.frames, c.frames);
    EXPECT_EQ(kept.delays, c.delays);
  }
}

TEST(GifRecorder, AFullDiskStopsItAndLeavesAReadableGif) {
  ScratchDir scratch;
  GifRecorder recorder;
  GifRecording result;
  {
    FileSizeLimit limit(200000);
    ASSERT_EQ(gif_recorder_start(&recorder, std::fopen("full.gif", "wb"), 1, GifAspect::SQUARE,
                                 GifWhenFull::WAIT),
              0);
    uint64_t t = 0;
    for (int i = 0; i < 200 && !gif_recorder_failed(&recorder); ++i, t += 20 * MS) {
      Picture p = picture(i);
      for (size_t k = 0; k < p.pixels.size(); k += 7) p.pixels[k] ^= static_cast<uint8_t>(k * 31);
      gif_recorder_add(&recorder, p.pixels.data(), p.palette.data(), t);
    }
    EXPECT_EQ(gif_recorder_stop(&recorder, t, &result), -1);
  }
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_GT(result.frames, 0u);
  GifRead gif;
  ASSERT_TRUE(read_gif("full.gif", gif)) << "cut back to its last whole frame";
  EXPECT_EQ(gif.frames.size(), result.frames);
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    Picture p = picture(static_cast<int>(i));
    for (size_t k = 0; k < p.pixels.size(); k += 7) p.pixels[k] ^= static_cast<uint8_t>(k * 31);
    EXPECT_EQ(gif.frames[i].indices, p.pixels) << "frame " << i;
  }
}

// The window's recording as the keys drive it: an unwritable folder refuses to start, and a
// disk that fills up stops it; each says so on the status line, and the GIF stays readable.
TEST(GifCapture, FailuresStopTheRecordingWithAStatusLine) {
  ScratchDir scratch;
  write_file("not-a-folder", "x");
  char text[256];
  DesktopConfig config;
  config.gif_scale = 1;
  config.screenshots = "not-a-folder/shots";
  gif_capture_start_run(config);
  testing::internal::CaptureStderr();
  gif_capture_toggle(0);
  EXPECT_FALSE(gif_capture_recording());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("GIF not recorded in not-a-folder/shots"),
            std::string::npos);
  ASSERT_TRUE(notice_take(text, sizeof text));
  EXPECT_STREQ(text, "GIF not recorded: Not a directory");

  config.screenshots = "shots";
  gif_capture_start_run(config);
  gif_capture_toggle(0);
  ASSERT_TRUE(gif_capture_recording());
  testing::internal::CaptureStderr();
  {
    FileSizeLimit limit(150000);
    for (int i = 0; i < 300 && gif_capture_recording(); ++i) {
      Picture p = picture(i);
      for (size_t k = 0; k < p.pixels.size(); k += 5)
        p.pixels[k] ^= static_cast<uint8_t>(k * 13 + i);
      gif_capture_frame(p.pixels.data(), p.palette.data(), false, i * 20 * MS);
    }
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(gif_capture_recording()) << "the full disk stopped it";
  EXPECT_EQ(
      said.rfind("GIF recording stopped: cannot write shots/zolt_0000.gif: File too large", 0), 0u)
      << said;
  ASSERT_TRUE(notice_take(text, sizeof text));
  EXPECT_STREQ(text, "GIF recording stopped: File too large");
  GifRead gif;
  EXPECT_TRUE(read_gif("shots/zolt_0000.gif", gif));
  EXPECT_GT(gif.frames.size(), 0u);
  gif_capture_end_run(0);
}

// A recording stopped before its first frame leaves no file and says nothing was recorded.
TEST(GifCapture, ARecordingWithoutAFrameLeavesNoFile) {
  ScratchDir scratch;
  DesktopConfig config;
  config.screenshots = "shots";
  gif_capture_start_run(config);
  gif_capture_toggle(0);
  ASSERT_TRUE(gif_capture_recording());
  ASSERT_TRUE(file_exists("shots/zolt_0000.gif"));
  testing::internal::CaptureStdout();
  gif_capture_toggle(10 * MS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "GIF not saved: no frame was recorded\n");
  EXPECT_FALSE(gif_capture_recording());
  EXPECT_FALSE(file_exists("shots/zolt_0000.gif"));
  char text[256];
  ASSERT_TRUE(notice_take(text, sizeof text));
  EXPECT_STREQ(text, "GIF not saved: no frame was recorded");
  gif_capture_end_run(0);
}

// Each allocation of a recording fails in turn: the start refuses, or the GIF ends with the
// frames written before; no block is left behind either way.
TEST(GifRecorder, OutOfMemoryAnywhereLeavesAReadableFileOrNone) {
  ScratchDir scratch;
  const Picture frames[] = {picture(0), picture(1, true)};
  auto record_two = [&](GifRecording* result) {
    GifRecorder recorder;
    if (gif_recorder_start(&recorder, std::fopen("oom.gif", "wb"), 2, GifAspect::SQUARE,
                           GifWhenFull::WAIT) != 0) {
      return -2;
    }
    for (int i = 0; i < 2; ++i) {
      gif_recorder_add(&recorder, frames[i].pixels.data(), frames[i].palette.data(), i * 20 * MS);
    }
    return gif_recorder_stop(&recorder, 40 * MS, result);
  };
  const long live = mem_live_blocks();
  const long before = mem_allocation_count();
  GifRecording result;
  ASSERT_EQ(record_two(&result), 0);
  const long needed = mem_allocation_count() - before;
  ASSERT_EQ(mem_live_blocks(), live);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    mem_fail_at(n);
    const int r = record_two(&result);
    mem_fail_at(0);
    EXPECT_EQ(mem_live_blocks(), live);
    if (r == -2) continue;  // refused at the start; the file was closed
    GifRead gif;
    if (result.frames > 0) {
      ASSERT_TRUE(read_gif("oom.gif", gif));
      EXPECT_EQ(gif.frames.size(), result.frames);
    }
    if (r != 0) {
      EXPECT_EQ(result.error, ENOMEM);
    }
  }
}

}  // namespace
