// The real viewer binary, run headless: start-up, frames, endings and console text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "viewer_run.h"

namespace fs = std::filesystem;

namespace {

constexpr char CONSOLE_TAIL[] =
    "Try -record to record a ZOLT session.\n"
    "Documentation, keys and bug reports: see README.md in the ZOLT sources.\n"
    "\nciaox\n";

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The frame log's line of a frame (its first line with that number), or "".
std::string log_line(const std::string& log, int frame) {
  std::stringstream in(log);
  const std::string prefix = std::to_string(frame) + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

// The value of a "name=" field of a frame log line.
std::string field(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name);
  if (at == std::string::npos) return "";
  const size_t start = at + 1 + name.size();
  return line.substr(start, line.find(' ', start) - start);
}

// A frame log line without its picture CRC: the palette CRC and the view state.
std::string without_picture(const std::string& line) {
  const size_t first = line.find(' '), second = line.find(' ', first + 1);
  return first == std::string::npos ? line : line.substr(0, first) + line.substr(second);
}

TEST(Viewer, HelpAndVersionExitAtOnce) {
  ViewerRun help = run_viewer(ZOLT_RUN_DIR, {}, "--help");
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.output.find("Usage: zolt [-record]"), std::string::npos);
  EXPECT_NE(help.output.find("ZOLT_FRAMELOG"), std::string::npos);
  ViewerRun version = run_viewer(ZOLT_RUN_DIR, {}, "--version");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.output, "zolt " ZOLT_VERSION "\n");
}

TEST(Viewer, RunsFramesAndEndsWithTheConsoleText) {
  const std::string dir = copy_run_dir("frames");
  fs::remove(fs::path(dir) / "DEMO.REC");  // no demo: the default object alone
  ViewerRun run = run_viewer(dir, {"ZOLT_FRAMES=12", "ZOLT_FRAMELOG=frames.log"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(ends_with(
      run.output,
      std::string("\nZOLT " ZOLT_VERSION " - real-time 3D object viewer\n") + CONSOLE_TAIL))
      << run.output;
  const std::string log = read_file(dir + "/frames.log");
  EXPECT_EQ(count_lines(log), 12);
  EXPECT_NE(log.find("\n11 "), std::string::npos);
  fs::remove_all(dir);
}

TEST(Viewer, RunsAreRepeatable) {
  const std::string dir = copy_run_dir("repeat");
  const std::vector<std::string> env = {"ZOLT_FRAMES=40", "ZOLT_FRAMELOG=a.log"};
  run_viewer(dir, env);
  run_viewer(dir, {"ZOLT_FRAMES=40", "ZOLT_FRAMELOG=b.log"});
  EXPECT_EQ(read_file(dir + "/a.log"), read_file(dir + "/b.log"));
  EXPECT_FALSE(read_file(dir + "/a.log").empty());
  fs::remove_all(dir);
}

TEST(Viewer, InvalidEnvironmentGetsOneLine) {
  ViewerRun run = run_viewer(ZOLT_RUN_DIR, {"ZOLT_SCALE=huge"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(count_lines(run.output), 1) << run.output;
  EXPECT_NE(run.output.find("ZOLT_SCALE"), std::string::npos);
}

TEST(Viewer, StartUpFailuresStopWithTheirMessage) {
  struct Case {
    const char* what;
    const char* remove;  // the data that goes missing
    const char* message;
  };
  const Case cases[] = {
      {"archive", "zolt.qav", "ERROR OPENING DATA FILE \"ZOLT.QAV\" !!!\n"},
      {"geo", "geo", "ERROR CANNOT FIND .GEO OBJECTS INTO \"GEO\" DIRECTORY !!\n"},
      {"gem", "gem", "ERROR CANNOT FIND .GEM OBJECTS INTO \"GEM\" DIRECTORY !!\n"},
  };
  for (const Case& c : cases) {
    const std::string dir = copy_run_dir(c.what);
    fs::remove_all(fs::path(dir) / c.remove);
    if (std::string(c.remove) != "zolt.qav") fs::create_directory(fs::path(dir) / c.remove);
    ViewerRun run = run_viewer(dir, {"ZOLT_FRAMES=3"});
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << c.what << ":\n" << run.output;
    EXPECT_TRUE(ends_with(run.output, CONSOLE_TAIL)) << c.what;
    fs::remove_all(dir);
  }
}

// A file dropped on the window during the demo ends it and opens as if chosen from Open,
// whatever its name (a long lower-case name takes an alias; ".geo" still reads as GEO). A
// folder dropped gets its message box and the object stays.
TEST(Viewer, DroppedFilesOpenAsIfChosenFromOpen) {
  const std::string dir = copy_run_dir("drop");
  fs::create_directory(fs::path(dir) / "mine");
  fs::copy_file(fs::path(dir) / "geo" / "DIE.GEO", fs::path(dir) / "mine" / "my die.geo");
  std::ofstream(dir + "/drop.input") << "10 drop " << dir << "/mine/my die.geo\n";
  std::ofstream(dir + "/both.input") << "10 drop " << dir << "/mine/my die.geo\n"
                                     << "20 drop " << dir << "/mine\n";
  ASSERT_EQ(run_viewer(dir, {"ZOLT_FRAMES=30", "ZOLT_FRAMELOG=die.log"}, "--no-demo geo/DIE.GEO")
                .exit_status,
            0);
  ViewerRun dropped = run_viewer(
      dir, {"ZOLT_FRAMES=30", "ZOLT_FRAMELOG=drop.log", "ZOLT_INPUT=" + dir + "/drop.input"});
  ASSERT_EQ(dropped.exit_status, 0) << dropped.output;
  ViewerRun both = run_viewer(
      dir, {"ZOLT_FRAMES=30", "ZOLT_FRAMELOG=both.log", "ZOLT_INPUT=" + dir + "/both.input"});
  ASSERT_EQ(both.exit_status, 0) << both.output;

  const std::string die = read_file(dir + "/die.log"), drop = read_file(dir + "/drop.log");
  EXPECT_NE(log_line(drop, 9).find(" demo=2"), std::string::npos) << "the demo plays first";
  EXPECT_NE(log_line(drop, 10).find(" demo=0"), std::string::npos) << "the drop ends it";
  // The drop places the view in front of the die as a start with the die does.
  EXPECT_EQ(field(log_line(drop, 11), "cam_z="), field(log_line(die, 11), "cam_z="));
  EXPECT_NE(field(log_line(drop, 9), "cam_z="), field(log_line(die, 9), "cam_z="));

  const std::string two = read_file(dir + "/both.log");
  EXPECT_NE(log_line(two, 20).find("message box"), std::string::npos) << log_line(two, 20);
  EXPECT_NE(both.output.find("is a folder"), std::string::npos) << both.output;
  for (int frame : {21, 25, 29}) {
    EXPECT_EQ(without_picture(log_line(two, frame)), without_picture(log_line(drop, frame)))
        << "the die stays after the folder's message box, frame " << frame;
  }
  fs::remove_all(dir);
}

// The keys a model viewer has: Right and Left step through the Open menu (round from the
// last entry to the first), Enter puts the view back to the first view, the wheel moves the
// camera within the left button's distances; a typed 'M' (the Right arrow's scan code
// without its 0) does nothing.
TEST(Viewer, ArrowsEnterAndTheWheelAsInOtherModelViewers) {
  const std::string dir = copy_run_dir("keys");
  std::ofstream(dir + "/keys.input") << "0 mouse 0 320 100\n"
                                     << "5 key 0\n5 key 77\n"    // Right: VALLEY.GEO
                                     << "10 key 0\n10 key 75\n"  // Left: back to the torus
                                     << "15 key 0\n15 key 75\n"  // Left again: STAR.GEO
                                     << "20 mouse 0 600 150\n"   // off the centre: it turns
                                     << "30 key 13\n"            // Enter
                                     << "31 key M\n"
                                     << "40 wheel 2\n45 wheel -100\n50 wheel 100\n";
  ViewerRun keys = run_viewer(
      dir, {"ZOLT_FRAMES=52", "ZOLT_FRAMELOG=keys.log", "ZOLT_INPUT=" + dir + "/keys.input"},
      "--no-demo");
  ASSERT_EQ(keys.exit_status, 0) << keys.output;
  const std::string log = read_file(dir + "/keys.log");
  auto first_distance = [&](const std::string& object) {
    const std::string name = "first_" + object.substr(4, 4) + ".log";
    EXPECT_EQ(run_viewer(dir, {"ZOLT_FRAMES=1", "ZOLT_FRAMELOG=" + name}, object).exit_status, 0);
    return field(log_line(read_file(dir + "/" + name), 0), "cam_z=");
  };
  const std::string torus = field(log_line(log, 0), "cam_z=");
  EXPECT_EQ(field(log_line(log, 5), "cam_z="), torus) << "the 0 comes first, alone";
  EXPECT_EQ(field(log_line(log, 6), "cam_z="), first_distance("geo/VALLEY.GEO"));
  EXPECT_EQ(field(log_line(log, 11), "cam_z="), torus);
  const std::string star = first_distance("geo/STAR.GEO");
  EXPECT_EQ(field(log_line(log, 16), "cam_z="), star);
  EXPECT_NE(field(log_line(log, 29), "yaw="), "0");
  for (int frame : {30, 32}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(field(log_line(log, frame), "yaw="),
              frame == 30 ? "0" : field(log_line(log, frame), "yaw="));
    EXPECT_EQ(field(log_line(log, frame), "cam_z="), star) << "the first view, and 'M' is no arrow";
  }
  EXPECT_EQ(field(log_line(log, 30), "pitch="), "0");
  const long before = std::stol(field(log_line(log, 39), "cam_z="));
  EXPECT_LT(std::stol(field(log_line(log, 40), "cam_z=")), before);
  EXPECT_GT(std::stol(field(log_line(log, 45), "cam_z=")), before);
  EXPECT_EQ(field(log_line(log, 50), "cam_z="), "128") << "no nearer than the left button";
  fs::remove_all(dir);
}

// A file named on the command line that cannot be opened shows its message box and the run
// goes on with the default object, but ends with exit status 3, so that scripts can tell.
TEST(Viewer, AFileThatCannotBeOpenedEndsTheRunWithStatusThree) {
  const struct {
    std::string files;
    int status;
  } cases[] = {
      {"geo/DIE.GEO", 0},
      {"geo/NOTHERE.GEO", 3},
      {"geo/DIE.GEO no/such/model.obj", 3},  // listed after the start object: left out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    ViewerRun run = run_viewer(ZOLT_RUN_DIR, {"ZOLT_FRAMES=5"}, c.files);
    EXPECT_EQ(run.exit_status, c.status) << run.output;
    EXPECT_TRUE(ends_with(run.output, CONSOLE_TAIL)) << run.output;
  }
}

// The About picture is checked as it always was, but a changed one says why on standard
// error and ends the run with status 1.
TEST(Viewer, AChangedAboutPictureSaysSoAndExitsWithOne) {
  const std::string dir = copy_run_dir("about");
  const ViewerRun extract = run_command("cd '" + dir +
                                        "' && '" ZOLT_BINARY_DIR
                                        "/bin/zolt-qav' extract zolt.qav pointer.pcx && mv "
                                        "pointer.pcx about.pcx");  // a loose file comes first
  ASSERT_EQ(extract.exit_status, 0) << extract.output;
  ViewerRun run = run_viewer(dir, {"ZOLT_FRAMES=5"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output,
            "zolt: about.pcx is not the About picture ZOLT comes with: it is checked, and a "
            "changed one stops the viewer (put the original back, or reinstall ZOLT)\n");
  fs::remove_all(dir);
}

}  // namespace
