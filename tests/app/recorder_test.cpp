// Demo recorder: recording and growth, the file format byte for byte, refused files,
// looping playback, and out-of-memory and failed saves that lose nothing.
#include "app/recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/mem.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, whatever the byte order of the host. The value goes through uint32_t so that
// shifting a negative count is plain bit work: -2 becomes FE FF FF FF.
void put32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// The same order in two bytes: 639 is 0x027F and is stored as 7F 02.
void put16(Bytes& b, int16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
// A DEMO.REC image with the given streams; counts may be overridden to lie.
Bytes demo_file(const std::vector<int16_t>& xs, const std::vector<int16_t>& ys, const Bytes& bs) {
  // Four bytes of magic, then three streams, each a 32-bit count followed by its samples: two
  // bytes for an x or y, one for a button state. The size is therefore 16 + 2 * nx + 2 * ny + nb.
  Bytes b = {'M', 'R', 'E', 'C'};
  put32(b, static_cast<int32_t>(xs.size()));
  for (int16_t x : xs) put16(b, x);
  put32(b, static_cast<int32_t>(ys.size()));
  for (int16_t y : ys) put16(b, y);
  put32(b, static_cast<int32_t>(bs.size()));
  b.insert(b.end(), bs.begin(), bs.end());
  return b;
}

struct Sample {
  uint8_t buttons;
  int16_t x, y;
  bool operator==(const Sample&) const = default;
};

// The recorder is global state, so the fixture clears it on both sides of a test. The block count
// taken in SetUp and compared in TearDown makes every test here a leak test as well.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_reset();
    // Stop comes before free because recorder_free does not change the mode: without the stop, a
    // test that ended while playing would leave the next one in that mode.
    recorder_stop();
    recorder_free();
    // mkdtemp writes the chosen name over the X characters, so this has to be an array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zolt_recorder_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/DEMO.REC";
    // Taken after recorder_free, so streams from an earlier test do not count towards the
    // baseline.
    live_before = mem_live_blocks();
  }
  void TearDown() override {
    // A test that left early through a failed ASSERT may still have a failure armed.
    mem_fail_at(0);
    recorder_stop();
    recorder_free();
    EXPECT_EQ(mem_live_blocks(), live_before);
    std::filesystem::remove_all(dir);
  }
  // One frame of input: sets the live mouse, then asks the recorder. While recording or idle the
  // live values come back; while playing they must not, which is why playback tests pass values
  // that differ from the recorded ones.
  Sample read(uint16_t live_buttons = 0, int live_x = 0, int live_y = 0) {
    headless_set_mouse(live_buttons, live_x, live_y);
    Sample s{};
    recorder_read_input(&s.buttons, &s.x, &s.y);
    return s;
  }
  void write_file(const Bytes& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before a load opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened yields an empty vector, which then fails the comparison with the
  // expected bytes.
  Bytes file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  bool no_streams() const {
    return !recorder.x.samples && !recorder.y.samples && !recorder.buttons.samples;
  }

  std::string dir, path;
  long live_before = 0;
};

// Three frames take 16 + 6 + 6 + 3 = 31 bytes. The values include both ends of the screen, 0 and
// 639 across and 0 and 199 down.
TEST_F(RecorderTest, ThreeFramesSaveAs31Bytes) {
  ASSERT_EQ(recorder_start_recording(), 0);
  EXPECT_EQ(recorder_mode, REC_RECORDING);
  const Sample frames[] = {{1, 100, 50}, {2, 639, 0}, {3, 0, 199}};
  for (const Sample& f : frames) EXPECT_EQ(read(f.buttons, f.x, f.y), f);  // passed through
  EXPECT_EQ(recorder_save(path.c_str()), 0);
  const Bytes expected = demo_file({100, 639, 0}, {50, 0, 199}, {1, 2, 3});
  ASSERT_EQ(expected.size(), 31u);
  EXPECT_EQ(file_bytes(path), expected);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // A load is refused while recording, so the recorder is stopped first. Loading does not start
  // playback; that takes recorder_play.
  recorder_stop();
  ASSERT_EQ(recorder_load(path.c_str()), 0);
  EXPECT_EQ(recorder_mode, REC_IDLE);
  recorder_play();
  ASSERT_EQ(recorder_mode, REC_PLAYING);
  for (const Sample& f : frames) EXPECT_EQ(read(0, 320, 100), f);
}

// Saving with nothing recorded succeeds and leaves 16 bytes, the magic and three zero counts.
// Loading insists on a count of at least 1.
TEST_F(RecorderTest, SavingWithoutStreamsWritesZeroCountsThatLoadRefuses) {
  EXPECT_EQ(recorder_save(path.c_str()), 0);
  EXPECT_EQ(file_bytes(path), demo_file({}, {}, {}));
  EXPECT_EQ(recorder_load(path.c_str()), -1);
}

TEST_F(RecorderTest, DamagedFilesAreRefusedWithoutOverAllocating) {
  // The lengths 2, 3 and 4 differ so that streams cannot be mixed up unnoticed. They put the
  // counts at offsets 4, 12 and 22 in a file of 30 bytes.
  const Bytes good = demo_file({1, 2}, {3, 4, 5}, {6, 7, 8, 9});
  struct Case {
    const char* name;
    Bytes bytes;
    // A count must be checked against the bytes that remain before memory is requested. A bad nx
    // therefore allows 0 allocations, a bad ny 1 for the x stream, and a bad nb 2 for x and y.
    long max_allocations;  // allocations the load may make before refusing
  };
  // Overwrites a count in place and leaves the samples as they are, so the count no longer matches
  // the file.
  auto with_count = [&](size_t offset, int32_t count) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i)
      b[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    return b;
  };
  Bytes foreign = good;
  foreign[0] = 'X';
  const Case cases[] = {
      {"empty file", {}, 0},
      {"wrong magic", foreign, 0},
      {"magic only", Bytes(good.begin(), good.begin() + 4), 0},
      {"nx 0", with_count(4, 0), 0},
      {"nx negative", with_count(4, -2), 0},
      {"nx 2^31-1", with_count(4, 0x7FFFFFFF), 0},
      {"nx one too many", with_count(4, 3), 1},  // then ny reads as 196611
      {"ny 2^31-1", with_count(12, 0x7FFFFFFF), 1},
      {"ny 0", with_count(12, 0), 1},
      {"nb 0", with_count(22, 0), 2},
      {"nb one too many", with_count(22, 5), 2},
      {"nb 2^31-1", with_count(22, 0x7FFFFFFF), 2},
      {"last byte missing", Bytes(good.begin(), good.end() - 1), 2},
      {"no button count", Bytes(good.begin(), good.begin() + 22), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.bytes);
    // The counter keeps running across cases, so the difference is what matters.
    const long before = mem_allocation_count();
    EXPECT_EQ(recorder_load(path.c_str()), -1);
    EXPECT_LE(mem_allocation_count() - before, c.max_allocations);
    EXPECT_TRUE(no_streams());
    EXPECT_EQ(mem_live_blocks(), live_before);
    EXPECT_EQ(recorder_mode, REC_IDLE);
  }
  write_file(good);
  EXPECT_EQ(recorder_load(path.c_str()), 0);
  EXPECT_EQ(recorder_load((dir + "/MISSING.REC").c_str()), -1);  // keeps what was loaded
  EXPECT_FALSE(no_streams());
}

// 12 is the first frame count at which lengths 2, 3 and 4 all wrap together, so every combination
// of positions occurs. Frame 5, for instance, gives x 20, y 3 and buttons 1.
TEST_F(RecorderTest, EachStreamLoopsAtItsOwnLength) {
  write_file(demo_file({10, 20}, {1, 2, 3}, {0, 1, 2, 3}));
  ASSERT_EQ(recorder_load(path.c_str()), 0);
  recorder_play();
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    const Sample s = read(2, 600, 190);  // the live mouse is not read
    EXPECT_EQ(s.x, frame % 2 == 0 ? 10 : 20);
    EXPECT_EQ(s.y, frame % 3 + 1);
    EXPECT_EQ(s.buttons, frame % 4);
    // The end is judged by the button stream: true right after its last sample was replayed, here
    // on frames 3, 7 and 11.
    EXPECT_EQ(recorder_at_end(), frame % 4 == 3);
  }
  recorder_stop();  // back to the live mouse, streams kept
  EXPECT_EQ(read(2, 600, 190), (Sample{2, 600, 190}));
  EXPECT_FALSE(no_streams());
}

TEST_F(RecorderTest, RecordingGrowsPastTheFirstChunkWithoutLoss) {
  ASSERT_EQ(recorder_start_recording(), 0);
  // One frame more than two chunks forces each stream to grow twice, to a limit of three chunks.
  // The samples cycle with different periods, so a lost or shifted one shows in the replay.
  constexpr int FRAMES = 2 * RECORD_CHUNK + 1;
  for (int i = 0; i < FRAMES; ++i) read(static_cast<uint16_t>(i % 8), i % 640, i % 200);
  EXPECT_EQ(recorder.x.limit, 3 * RECORD_CHUNK);
  EXPECT_EQ(recorder.buttons.position, FRAMES);
  ASSERT_EQ(recorder_save(path.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 16u + 5u * FRAMES);
  recorder_stop();
  ASSERT_EQ(recorder_load(path.c_str()), 0);
  recorder_play();
  for (int i = 0; i < FRAMES; ++i) {
    const Sample expected{static_cast<uint8_t>(i % 8), static_cast<int16_t>(i % 640),
                          static_cast<int16_t>(i % 200)};
    // Fatal, so that one shifted sample does not produce a report for each frame after it.
    ASSERT_EQ(read(), expected) << i;
  }
}

TEST_F(RecorderTest, LoadIsRefusedWhileRecordingOrPlaying) {
  write_file(demo_file({1}, {2}, {3}));
  ASSERT_EQ(recorder_start_recording(), 0);
  read(1, 5, 6);
  // The pointer and the position are compared after the refused load: both unchanged means that
  // the running recording was neither replaced nor rewound.
  const int16_t* streams = recorder.x.samples;
  EXPECT_EQ(recorder_load(path.c_str()), -1);
  EXPECT_EQ(recorder.x.samples, streams);
  EXPECT_EQ(recorder.x.position, 1);
  EXPECT_EQ(recorder_start_recording(), -1);
  recorder_stop();
  ASSERT_EQ(recorder_load(path.c_str()), 0);
  recorder_play();
  read();
  streams = recorder.x.samples;
  EXPECT_EQ(recorder_load(path.c_str()), -1);
  EXPECT_EQ(recorder.x.samples, streams);
  // The stream has a single sample, yet its position stays at 1 after the replay. Wrapping back to
  // 0 is left to the next read.
  EXPECT_EQ(recorder.x.position, 1);
  EXPECT_EQ(recorder_mode, REC_PLAYING);
}

// Asking to play with nothing loaded is ignored, and the live mouse keeps working.
TEST_F(RecorderTest, PlayNeedsAllThreeStreams) {
  recorder_play();
  EXPECT_EQ(recorder_mode, REC_IDLE);
  EXPECT_EQ(read(1, 7, 8), (Sample{1, 7, 8}));
  write_file(demo_file({1}, {2}, {3}));
  ASSERT_EQ(recorder_load(path.c_str()), 0);
  recorder_play();
  recorder_free();  // released while playing: replays zeros, never reads freed memory
  EXPECT_EQ(recorder_mode, REC_PLAYING);
  EXPECT_EQ(read(1, 7, 8), (Sample{0, 0, 0}));
}

TEST_F(RecorderTest, OutOfMemoryLeavesNothingHalfDone) {
  // Starting allocates the three streams one after another. A failure at the second or third must
  // give back those already allocated and leave the recorder idle.
  for (long n : {1L, 2L, 3L}) {
    SCOPED_TRACE(testing::Message() << "start, allocation " << n);
    mem_fail_at(n);
    EXPECT_EQ(recorder_start_recording(), -1);
    mem_fail_at(0);
    EXPECT_EQ(recorder_mode, REC_IDLE);
    EXPECT_TRUE(no_streams());
    EXPECT_EQ(mem_live_blocks(), live_before);
  }
  write_file(demo_file({1, 2}, {3}, {4}));
  for (long n : {1L, 2L, 3L}) {
    SCOPED_TRACE(testing::Message() << "load, allocation " << n);
    mem_fail_at(n);
    EXPECT_EQ(recorder_load(path.c_str()), -1);
    mem_fail_at(0);
    EXPECT_TRUE(no_streams());
    EXPECT_EQ(mem_live_blocks(), live_before);
  }
  // A stream that cannot grow drops its sample; the others go on. Appends run buttons,
  // x, y, so the second allocation of a full frame is the x stream's.
  ASSERT_EQ(recorder_start_recording(), 0);
  // Fills the first chunk exactly, so the next frame makes each stream grow.
  for (int i = 0; i < RECORD_CHUNK; ++i) read(1, 2, 3);
  // Fails just that one allocation: in the same frame y still grows and stores 5.
  mem_fail_at(2);
  read(1, 4, 5);
  mem_fail_at(0);
  // x gets its memory now and puts 6 in the slot where the lost 4 would have gone. From here on it
  // stays one sample shorter than the other two.
  read(1, 6, 7);
  EXPECT_EQ(recorder.buttons.position, RECORD_CHUNK + 2);
  EXPECT_EQ(recorder.x.position, RECORD_CHUNK + 1);
  EXPECT_EQ(recorder.y.position, RECORD_CHUNK + 2);
  EXPECT_EQ(recorder.x.samples[RECORD_CHUNK], 6);
  EXPECT_EQ(recorder.y.samples[RECORD_CHUNK], 5);
}

TEST_F(RecorderTest, AFailedSaveKeepsTheOldFile) {
  const Bytes old = demo_file({1}, {2}, {3});
  write_file(old);
  ASSERT_EQ(recorder_start_recording(), 0);
  // 100 frames make a file of 16 + 500 = 516 bytes, well past the limit of 100 set below, so the
  // write fails partway.
  for (int i = 0; i < 100; ++i) read(1, i, i);
  // The temporary file cannot be created.
  std::filesystem::create_directory(path + ".tmp");
  EXPECT_EQ(recorder_save(path.c_str()), -1);
  EXPECT_EQ(file_bytes(path), old);
  std::filesystem::remove(path + ".tmp");
  // The disk fills up halfway through the file.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
  // afterwards.
  small.rlim_cur = 100;
  // Exceeding the limit raises this signal, which ends the process by default. Ignored, it turns
  // into an ordinary write error.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit is restored, because test output may itself go
  // to a file.
  const int result = recorder_save(path.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(file_bytes(path), old);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // The folder does not exist.
  EXPECT_EQ(recorder_save((dir + "/none/DEMO.REC").c_str()), -1);
  // And a save that can complete replaces it.
  EXPECT_EQ(recorder_save(path.c_str()), 0);
  // The full size shows that the failed saves also left the recording in memory intact.
  EXPECT_EQ(file_bytes(path).size(), 16u + 5u * 100);
}

// The name is given the DOS way, with a backslash and in capitals, and must resolve to the
// existing demo.rec. Otherwise two recordings that differ only in case would lie side by side.
TEST_F(RecorderTest, SavingReplacesTheFileInWhateverCaseItIsStored) {
  const std::string lower = dir + "/demo.rec";
  std::ofstream(lower) << "an older recording";
  ASSERT_EQ(recorder_start_recording(), 0);
  read(1, 2, 3);
  ASSERT_EQ(recorder_save((dir + "\\DEMO.REC").c_str()), 0);
  EXPECT_EQ(file_bytes(lower), demo_file({2}, {3}, {1}));
  EXPECT_FALSE(std::filesystem::exists(path));
  // A single entry means that neither a second file nor a temporary one was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(RecorderTest, TheDemoIsSavedInTheUserFolderWhenTheCurrentOneCannotTakeIt) {
  // The current folder belongs to the whole process; it is put back below so that later tests do
  // not run in a removed one.
  const auto previous = std::filesystem::current_path();
  setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
  ASSERT_EQ(recorder_start_recording(), 0);
  read(1, 2, 3);
  // A current folder that was removed takes no file, whoever runs the test.
  std::filesystem::create_directory(dir + "/gone");
  std::filesystem::current_path(dir + "/gone");
  std::filesystem::remove(dir + "/gone");
  testing::internal::CaptureStderr();
  // Falling back counts as success, and the user is told on stderr where the demo went. The zolt
  // folder was not made by the test, so the save has to create it.
  EXPECT_EQ(recorder_save_demo(), 0);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(file_bytes(dir + "/xdg/zolt/DEMO.REC"), demo_file({2}, {3}, {1}));
  EXPECT_NE(told.find(dir + "/xdg/zolt/DEMO.REC"), std::string::npos) << told;

  // And when that folder cannot be made either, one line says why.
  std::ofstream(dir + "/blocked") << "a file where the folder should be";
  // The path now leads through a regular file, so no folder can be created below it. The same
  // recording is saved again and both attempts fail, each with its own reason.
  setenv("XDG_DATA_HOME", (dir + "/blocked").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(recorder_save_demo(), -1);
  const std::string failed = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(previous);
  unsetenv("XDG_DATA_HOME");
  // One newline in total: both failed places are reported on the same line.
  EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << failed;
  EXPECT_NE(failed.find("\"DEMO.REC\": No such file or directory"), std::string::npos) << failed;
  EXPECT_NE(failed.find(dir + "/blocked/zolt/DEMO.REC\": Not a directory"), std::string::npos)
      << failed;
}

}  // namespace
