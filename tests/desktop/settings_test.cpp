// The settings file: values changed in place keeping everything else, damaged and foreign
// files read as far as they go and never written, and the write that fails leaving the old
// file.
#include "desktop/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "desktop/desktop_env.h"
#include "desktop/ini_doc.h"
#include "platform/mem.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The string is built from the byte range and not from a C string, so a zero byte inside a file
// takes part in the comparison. The damaged-file test depends on this.
std::string text_of(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Makes one change on a fresh document and returns the resulting text. The text is copied out by
// pointer and size before the document is freed, since the result has to outlive it.
std::string set(const std::string& text, const char* section, const char* key, const char* value) {
  IniDoc doc;
  EXPECT_EQ(ini_doc_set_text(&doc, text.data(), text.size()), 0);
  EXPECT_EQ(ini_doc_set(&doc, section, key, value), 0);
  std::string out(doc.text, doc.size);
  ini_doc_free(&doc);
  return out;
}

TEST(IniDoc, ChangesOnlyTheValueAndKeepsTheRest) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  } cases[] = {
      // The value is replaced where inih reads it; blanks, comments and case stay.
      {"# mine\n[display]\nscale = 3\nfullscreen = false ; was true\nfoo = bar\n", "display",
       "fullscreen", "# mine\n[display]\nscale = 3\nfullscreen = true ; was true\nfoo = bar\n"},
      {"[Display]\n  FullScreen:no\n", "display", "fullscreen", "[Display]\n  FullScreen:true\n"},
      {"[display]\nfullscreen=\n", "display", "fullscreen", "[display]\nfullscreen=true\n"},
      // The last line setting a key is the one inih keeps.
      {"[display]\nfullscreen = 0\nfullscreen = 1\n", "display", "fullscreen",
       "[display]\nfullscreen = 0\nfullscreen = true\n"},
      // A missing key goes at the end of its section, before the next one.
      {"[display]\nscale = 3\n\n; old\n[mouse]\ncapture = no\n", "display", "fullscreen",
       "[display]\nscale = 3\nfullscreen = true\n\n; old\n[mouse]\ncapture = no\n"},
      {"[display]\n[mouse]\n", "display", "fullscreen", "[display]\nfullscreen = true\n[mouse]\n"},
      // After a value that goes on over indented lines, not inside it.
      {"[display]\nnote = one\n  two\n", "display", "fullscreen",
       "[display]\nnote = one\n  two\nfullscreen = true\n"},
      // A missing section goes at the end; the file's line breaks are kept.
      {"[mouse]\r\ncapture = no", "display", "fullscreen",
       "[mouse]\r\ncapture = no\r\n\r\n[display]\r\nfullscreen = true\r\n"},
      {"", "display", "fullscreen", "[display]\nfullscreen = true\n"},
      // A byte-order mark and a section name inside a comment do not confuse it.
      {"\xEF\xBB\xBF[display]\nfullscreen = no\n", "display", "fullscreen",
       "\xEF\xBB\xBF[display]\nfullscreen = true\n"},
      {"; [display]\nfullscreen = no\n", "display", "fullscreen",
       "; [display]\nfullscreen = no\n\n[display]\nfullscreen = true\n"},
  };
  for (const Case& c : cases) {
    // The new value is "true" in all rows, so a file that said "yes", "no" or "1" on the chosen
    // line ends up with that spelling, while the text around it must match byte for byte.
    EXPECT_EQ(set(c.before, c.section, c.key, "true"), c.after) << c.before;
  }
}

// What the settings read: a file made by hand, with the value types of each key.
struct Loaded {
  int status = 0;
  std::string message;
  DesktopConfig config;
};

// Writes the text as zolt.conf in the current folder and loads it. The settings stay open on that
// path afterwards, so the settings_set_ calls of a test act on this file. An earlier zolt.conf is
// overwritten.
Loaded load(const std::string& text) {
  write_file("zolt.conf", text);
  Loaded l;
  char message[512] = "";
  l.status = settings_load("zolt.conf", &l.config, message, sizeof message);
  l.message = message;
  return l;
}

class SettingsTest : public ::testing::Test {
 protected:
  // gtest calls TearDown before it destroys the fixture, so the settings are closed while the
  // scratch folder still exists.
  void TearDown() override { settings_close(); }
  ScratchDir scratch;
};

TEST_F(SettingsTest, ReadsEveryKey) {
  Loaded l = load(
      "[display]\nscale = 2\nfilter = nearest\nfullscreen = yes\nfps = 35\n"
      "[window]\nwidth = 800\nheight = 600\nx = -20\ny = 40\n"
      "[mouse]\ncapture = on\n[screenshots]\nfolder = /tmp/my shots\n"
      "[import]\nup = -z\n[future]\nsomething = else\n");
  // The unknown section [future] is no error: a file with keys this program does not know still
  // loads with status 0.
  ASSERT_EQ(l.status, 0) << l.message;
  const DesktopConfig& c = l.config;
  EXPECT_EQ(c.scale, 2);
  EXPECT_EQ(c.filter, ScaleFilter::NEAREST);
  EXPECT_TRUE(c.fullscreen);
  EXPECT_EQ(c.fps, 35);
  EXPECT_EQ(c.window_width, 800) << "the stored size wins over the file's own scale";
  EXPECT_EQ(c.window_height, 600);
  EXPECT_TRUE(c.window_placed);
  EXPECT_EQ(c.window_x, -20);
  EXPECT_EQ(c.window_y, 40);
  EXPECT_TRUE(c.mouse_capture);
  EXPECT_STREQ(c.screenshots, "/tmp/my shots");
  // The sixth of +X, -X, +Y, -Y, +Z and -Z, and a small letter is accepted. The sign is required:
  // a bare "z" is refused in the test below.
  EXPECT_EQ(c.up, 6) << "-Z";
}

TEST_F(SettingsTest, DamagedLinesWarnOnceGiveDefaultsAndKeepTheFile) {
  // A comment, and so harmless in content; its length alone makes the line count as damaged.
  const std::string long_line = "; " + std::string(300, 'x') + "\n";
  // The zero byte sits in the middle of a key. The table passes the length explicitly, sizeof less
  // the terminator, because a string built from the pointer alone would end at "sca".
  const char zero[] = "[display]\nfps = 35\nsca\0le = 2\n";
  struct Case {
    std::string text;
    const char* message;
    // 35 when the fps line was understood, whether it stands before or after the damaged one, and
    // the default 70 when it was not. In the "[display" row the header itself is broken, so the
    // fps line below it belongs to no known section.
    int fps;  // what the lines that could be read say
  } cases[] = {
      {"[display]\nscale = 9\nfps = 35\n",
       "zolt.conf:2: scale: expected a whole number from 1 to 8, got \"9\"", 35},
      {"[display]\nfps = 35\nfullscreen = maybe\n",
       "zolt.conf:3: fullscreen: expected true or false, got \"maybe\"", 35},
      {"[window]\nwidth = 0\n", "zolt.conf:2: width: expected a whole number from 1 to 16384", 70},
      {"[display]\nfps = 35\nscale 2\n", "zolt.conf:3: not a setting", 35},
      {"[display\nfps = 35\n", "zolt.conf:1: not a setting", 70},  // fps outside [display]
      {"[display]\nfps = 35\n[import]\nup = z\n",
       "zolt.conf:4: up: expected +X, -X, +Y, -Y, +Z or -Z, got \"z\"", 35},
      {"[display]\nfps = 35\n" + long_line, "zolt.conf:3: line too long", 35},
      {std::string(zero, sizeof zero - 1), "zolt.conf:3: not a text file", 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Loaded l = load(c.text);
    EXPECT_EQ(l.status, -1);
    EXPECT_EQ(l.message.rfind(c.message, 0), 0u) << l.message;
    // The message is meant for a single output line, so it must carry no line break from the file.
    EXPECT_EQ(l.message.find('\n'), std::string::npos);
    EXPECT_EQ(l.config.scale, 3) << "what could not be read keeps its default";
    EXPECT_EQ(l.config.fps, c.fps) << "what could be read is used";
    // A fullscreen change is normally written at once and a forced flush writes whatever waits.
    // Trying both shows that neither gets past the damaged load.
    settings_set_fullscreen(true);
    settings_flush(true);
    EXPECT_EQ(text_of("zolt.conf"), c.text) << "a damaged file is never written";
  }
}

TEST_F(SettingsTest, FilesThatAreNotSettingsGiveOneLineAndDefaults) {
  std::string random(4096, '\0');
  uint32_t seed = 12345;
  // A generator with a fixed seed, so the same bytes come in every run and a failure can be
  // repeated. The top byte is used because the low bits of such a generator repeat after a short
  // period.
  for (char& byte : random) byte = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  write_file("random.conf", random);
  write_file("huge.conf", std::string(70000, '#'));
  fs::create_directory("folder.conf");
  // Opening a pipe for reading blocks until someone opens it for writing. Nobody does here, so a
  // loader that opened it like an ordinary file would hang the test.
  ASSERT_EQ(mkfifo("pipe.conf", 0600), 0);
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"random.conf", "random.conf:"},
      {"huge.conf", "huge.conf: too large for a settings file"},
      {"folder.conf", "folder.conf: is a folder, not a file"},
      {"pipe.conf", "pipe.conf: not a regular file"},
  };
  for (const Case& c : cases) {
    DesktopConfig config;
    char message[512] = "";
    EXPECT_EQ(settings_load(c.path, &config, message, sizeof message), -1) << c.path;
    EXPECT_EQ(std::string(message).rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(config.scale, 3);
    // A new size followed by a forced flush would reach the disk after a good load. After a
    // refused one, the files compared below must be as they were.
    settings_set_window_size(500, 400);
    settings_flush(true);
  }
  EXPECT_EQ(text_of("random.conf"), random);
  EXPECT_EQ(text_of("huge.conf").size(), 70000u);
  EXPECT_TRUE(fs::is_directory("folder.conf"));
}

TEST_F(SettingsTest, WritesTheWindowsChangesKeepingTheUsersText) {
  const std::string mine = "# my settings\n[display]\nscale = 4   ; big\n[future]\nkey = kept\n";
  ASSERT_EQ(load(mine).status, 0);
  settings_set_window_size(1000, 700);
  // Without force, a flush straight after a resize writes nothing, so dragging a window edge does
  // not rewrite the file at each step.
  settings_flush(false);
  EXPECT_EQ(text_of("zolt.conf"), mine) << "a resize waits until the window rests";
  settings_set_fullscreen(true);  // written at once, with the size that waited
  EXPECT_EQ(text_of("zolt.conf"),
            "# my settings\n[display]\nscale = 4   ; big\nfullscreen = true\n[future]\n"
            "key = kept\n\n[window]\nwidth = 1000\nheight = 700\n");
  settings_set_fullscreen(true);  // no change, no write
  settings_set_mouse_capture(false);
  settings_set_fullscreen(false);
  // text_of runs before load writes the file again, so this reads back what the settings saved, as
  // the next start of the program would.
  Loaded again = load(text_of("zolt.conf"));
  ASSERT_EQ(again.status, 0) << again.message;
  EXPECT_FALSE(again.config.fullscreen);
  EXPECT_FALSE(again.config.mouse_capture);
  EXPECT_EQ(again.config.window_width, 1000);
  EXPECT_EQ(again.config.scale, 4);
}

TEST_F(SettingsTest, ANewFileAndItsFolderAreMadeOnTheFirstChange) {
  DesktopConfig config;
  char message[256];
  // A file that does not exist is not an error: the load succeeds, and the path is kept for the
  // first change. That change then has to make both folders as well as the file.
  ASSERT_EQ(settings_load("config/zolt/zolt.conf", &config, message, sizeof message), 0);
  EXPECT_FALSE(file_exists("config")) << "reading makes nothing";
  settings_set_mouse_capture(true);
  EXPECT_NE(text_of("config/zolt/zolt.conf").find("[mouse]\ncapture = true\n"), std::string::npos);
}

TEST_F(SettingsTest, AWriteThatFailsLeavesTheOldFile) {
  // About 170 bytes, so any full rewrite goes well over the limit of 64 set below. The load has to
  // come before that limit, because load writes this text itself.
  const std::string mine = "# " + std::string(150, 'k') + "\n[display]\nscale = 2\n";
  ASSERT_EQ(load(mine).status, 0);
  std::string said;
  {
    FileSizeLimit limit(64);  // the new file cannot be written whole
    testing::internal::CaptureStderr();
    settings_set_fullscreen(true);
    // A value different from the one before, since setting the same value again would not try to
    // write. Both writes fail, and the message must still appear once.
    settings_set_fullscreen(false);
    said = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(text_of("zolt.conf"), mine);
  EXPECT_EQ(said.rfind("Settings not saved in zolt.conf: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once";
  // Counts what is left in the folder. Only zolt.conf may remain, so a partly written new file
  // must be removed when its write fails.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(SettingsTest, ALinkedFileIsWrittenWhereItPoints) {
  fs::create_directory("dotfiles");
  write_file("dotfiles/zolt.conf", "[display]\nscale = 2\n");
  // Renaming a new file over a link replaces the link and leaves its target as it was. The write
  // therefore has to go to the file the link points to, with the link itself still in place.
  fs::create_symlink("dotfiles/zolt.conf", "zolt.conf");
  DesktopConfig config;
  char message[256];
  ASSERT_EQ(settings_load("zolt.conf", &config, message, sizeof message), 0);
  settings_set_fullscreen(true);
  EXPECT_TRUE(fs::is_symlink("zolt.conf"));
  EXPECT_EQ(text_of("dotfiles/zolt.conf"), "[display]\nscale = 2\nfullscreen = true\n");
}

// Each allocation of a load and a write fails in turn: the load says so, a write leaves the
// old file, and no block is left behind.
TEST_F(SettingsTest, OutOfMemoryAnywhereLosesNothing) {
  const std::string mine = "# mine\n[display]\nscale = 2\n[window]\nwidth = 500\nheight = 400\n";
  write_file("zolt.conf", mine);
  const long live = mem_live_blocks();
  // A first pass without failures counts the allocations of a load, a size change and a forced
  // write, and keeps the text they produce. The loop then repeats the same calls and lets
  // allocation 1, 2 and so on up to that count fail.
  const long before = mem_allocation_count();
  DesktopConfig config;
  char message[256];
  ASSERT_EQ(settings_load("zolt.conf", &config, message, sizeof message), 0);
  settings_set_window_size(900, 600);
  settings_flush(true);
  const std::string written = text_of("zolt.conf");
  const long needed = mem_allocation_count() - before;
  settings_close();
  ASSERT_EQ(mem_live_blocks(), live);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    // An earlier round may have managed its write, so the old text is put back before the failure
    // is armed.
    write_file("zolt.conf", mine);
    testing::internal::CaptureStderr();
    mem_fail_at(n);
    const int loaded = settings_load("zolt.conf", &config, message, sizeof message);
    // Called even when the load has failed: the change and the flush must cope with that state and
    // leave the file whole.
    settings_set_window_size(900, 600);
    settings_flush(true);
    mem_fail_at(0);
    testing::internal::GetCapturedStderr();
    const std::string now = text_of("zolt.conf");
    // Either the complete old text or the complete new one, depending on where the failure struck,
    // but never a mixture or a part.
    EXPECT_TRUE(now == mine || now == written) << now;
    if (loaded != 0) {
      EXPECT_NE(std::string(message).find("out of memory"), std::string::npos);
    }
    // The settings hold memory while they are open, so blocks can be compared with the starting
    // count only after closing.
    settings_close();
    EXPECT_EQ(mem_live_blocks(), live);
  }
}

// XDG_CONFIG_HOME is used when it is an absolute path; otherwise ".config" under HOME takes its
// place. With neither there is no path to name, and the result is -1.
TEST(SettingsPath, FollowsXdgConfigHome) {
  struct Case {
    const char* config_home;
    const char* home;
    const char* path;  // null: none
  } cases[] = {
      {"/x/config", "/home/u", "/x/config/zolt/zolt.conf"},
      {nullptr, "/home/u", "/home/u/.config/zolt/zolt.conf"},
      {"relative", "/home/u", "/home/u/.config/zolt/zolt.conf"},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The lookup is passed as a plain function pointer, and a lambda converts to one only if it
    // captures nothing. The case therefore reaches it through a static, which needs no capture and
    // is set anew for each row before the call.
    static const Case* current;
    current = &c;
    auto lookup = [](const char* name) -> const char* {
      return !std::strcmp(name, "XDG_CONFIG_HOME") ? current->config_home
             : !std::strcmp(name, "HOME")          ? current->home
                                                   : nullptr;
    };
    char out[256];
    int r = settings_default_path(lookup, out, sizeof out);
    if (c.path) {
      EXPECT_EQ(r, 0);
      EXPECT_STREQ(out, c.path);
    } else {
      EXPECT_EQ(r, -1);
    }
  }
}

}  // namespace
