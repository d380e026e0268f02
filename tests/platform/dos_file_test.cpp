// DOS-style names: both separators, case-insensitive fallback, upper-case listings.
#include "platform/dos_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mem.h"
#include "test_env.h"

namespace {

// Checks that file names in another letter case or with backslashes still reach the right files
// when they are opened, queried, overwritten or listed. The fixture's SetUp builds a small
// mixed-case tree in a temporary folder afresh for each test, through make_file. File contents
// differ, so reading an opened file back through read_all shows which file was matched. The
// listing test also compares block counts, to see that a listing and a failed open give back their
// memory.
void make_file(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A failed assertion returns from this helper only, which is why it has to be void; SetUp would
  // carry on with the next file.
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text, f);
  std::fclose(f);
}

std::string read_all(FILE* f) {
  std::string s;
  // c is an int so that EOF stays distinct from a byte 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

class DosFileTest : public ::testing::Test {
 protected:
  TempFolder dir;
  void SetUp() override {
    mkdir((dir / "geo").c_str(), 0755);
    mkdir((dir / "Gem").c_str(), 0755);
    make_file(dir / "geo/TORUS10M.GEO", "torus");
    make_file(dir / "geo/cube.geo", "cube");
    make_file(dir / "Gem/Ship.Gem", "ship");
    make_file(dir / "geo/.hidden", "h");
    mkdir((dir / "geo/sub").c_str(), 0755);
  }
};

TEST_F(DosFileTest, OpensByAnyCaseAndEitherSeparator) {
  struct Case {
    const char* name;
    const char* content;  // null: does not open
  } cases[] = {
      {"geo\\torus10m.GEO", "torus"},     {"geo/TORUS10M.GEO", "torus"},
      {"GEO\\Torus10m.geo", "torus"},     {"geo\\CUBE.GEO", "cube"},
      {"gem\\ship.gem", "ship"},          {"./GEM/SHIP.GEM", "ship"},
      {"geo\\sub\\..\\cube.geo", "cube"}, {"geo\\torus.geo", nullptr},
      {"nothing\\cube.geo", nullptr},
  };
  for (const Case& c : cases) {
    std::string name = dir.path + "/" + c.name;
    FILE* f = dos_fopen(name.c_str(), "rb");
    if (!c.content) {
      EXPECT_EQ(f, nullptr) << c.name;
      if (f) std::fclose(f);
      continue;
    }
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(read_all(f), c.content) << c.name;
  }
  // Longer than the 4096 bytes Linux allows for a path; the answer must be a plain null.
  std::string too_long(5000, 'a');
  EXPECT_EQ(dos_fopen(too_long.c_str(), "rb"), nullptr);
}

TEST_F(DosFileTest, StatResolvesLikeOpenWithoutOpening) {
  // Opening a FIFO for reading blocks until a writer comes, so a dos_stat that opened its target
  // would hang here.
  ASSERT_EQ(mkfifo((dir / "geo/PIPE.GEO").c_str(), 0644), 0);
  struct Case {
    const char* name;
    int result;
    mode_t type;
  } cases[] = {
      {"GEO\\Torus10m.geo", 0, S_IFREG},
      {"geo\\sub", 0, S_IFDIR},
      {"geo\\pipe.geo", 0, S_IFIFO},
      {"geo\\none.geo", -1, 0},
  };
  for (const Case& c : cases) {
    struct stat st;
    EXPECT_EQ(dos_stat((dir.path + "/" + c.name).c_str(), &st), c.result) << c.name;
    // On failure st may never have been filled in, so its type is read only after success.
    if (c.result == 0) {
      EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
    }
  }
}

TEST_F(DosFileTest, WritingUsesAnExistingMatchOrTheNameAsGiven) {
  FILE* f = dos_fopen((dir.path + "\\GEM\\ship.GEM").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new ship", f);
  std::fclose(f);
  // The plain fopen uses the exact disk name, so a second file created beside Ship.Gem would leave
  // the old "ship" here.
  EXPECT_EQ(read_all(std::fopen((dir / "Gem/Ship.Gem").c_str(), "rb")), "new ship");
  f = dos_fopen((dir.path + "\\gem\\DEMO.REC").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct stat st;
  EXPECT_EQ(stat((dir / "Gem/DEMO.REC").c_str(), &st), 0);  // folder resolved, name kept
}

TEST_F(DosFileTest, ListingIsUpperCaseAndComplete) {
  long before = mem_live_blocks();
  DosDirectory* d = dos_open_directory((dir.path + "\\GEO").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names, disk_names;
  EXPECT_STREQ(dos_directory_disk_name(d), "");
  // The disk name belongs to the entry read last, so it is fetched before the next read.
  while (const char* n = dos_read_directory(d)) {
    names.push_back(n);
    disk_names.push_back(dos_directory_disk_name(d));
  }
  dos_close_directory(d);
  // Folder order is unspecified, so both lists are sorted, each by itself: in byte order
  // "TORUS10M.GEO" comes before "cube.geo", so positions in the two do not pair up.
  std::sort(names.begin(), names.end());
  std::sort(disk_names.begin(), disk_names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".HIDDEN", "CUBE.GEO", "SUB", "TORUS10M.GEO"}));
  EXPECT_EQ(disk_names, (std::vector<std::string>{".hidden", "TORUS10M.GEO", "cube.geo", "sub"}));
  EXPECT_EQ(dos_open_directory((dir / "none").c_str()), nullptr);
  // This folder exists, so a null here has to come from the failed allocation.
  mem_fail_at(1);
  EXPECT_EQ(dos_open_directory(dir.path.c_str()), nullptr);
  mem_fail_at(0);
  EXPECT_EQ(mem_live_blocks(), before);
  dos_close_directory(nullptr);
}

}  // namespace
