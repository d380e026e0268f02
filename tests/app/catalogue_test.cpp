// The object catalogue over temporary directories: listing, sort, padding, the Open menu.
#include "app/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "desktop/data_path.h"
#include "platform/dos_file.h"
#include "platform/headless/headless.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"
#include "ui/menu.h"

namespace fs = std::filesystem;

namespace {

// A temporary data directory with "geo" and "gem" that the test works in; the user's and
// the installed data folders are "xdg/zolt" and "installed" in it, made where a test
// needs them.
class CatalogueTest : public ::testing::Test {
 protected:
  // Both data folders are pointed into the scratch directory, so objects installed on the machine
  // cannot join the lists. Neither folder is made here: a test that doesn't create them sees only
  // the current folder's "geo" and "gem".
  void SetUp() override {
    fs::create_directories(scratch_.path / "geo");
    fs::create_directories(scratch_.path / "gem");
    setenv("XDG_DATA_HOME", (scratch_.path / "xdg").c_str(), 1);
    data_path_set_installed((scratch_.path / "installed").c_str());
  }
  // The catalogue, the installed folder and the environment variable outlive the fixture, so each
  // is put back here. Without this the next test would start with this one's entries and paths.
  void TearDown() override {
    catalogue_free();
    data_path_set_installed(nullptr);
    unsetenv("XDG_DATA_HOME");
  }
  // The catalogue as "NAME path" lines, the paths relative to the scratch folder.
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < catalogue_count; ++i) {
      std::string path = catalogue[i].path;
      const std::string root = dir_.string() + "/";
      // The root is cut only where it stands at the very start of the path. Entries of the current
      // folder are stored relative, as "geo\\B.GEO", and pass through unchanged, while a file of
      // another data folder comes out as "xdg/zolt/geo/C.GEO".
      if (path.rfind(root, 0) == 0) path = path.substr(root.size());
      out.push_back(std::string(catalogue[i].name) + " " + path);
    }
    return out;
  }
  void write(const std::string& path, const std::string& bytes) { write_file(path, bytes); }
  // Runs one scan and returns its entries as "NAME:size", sorted because a directory is read in no
  // fixed order. On failure the names stay empty and the caller looks at result. The list is
  // handed to catalogue_list_free either way, which is why it starts as null with a count of 0.
  std::vector<std::string> scan(const char* folder, const char* pattern, int* result) {
    CatalogueEntry* list = nullptr;
    int32_t count = 0;
    *result = scan_directory(folder, pattern, &list, &count);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count && *result == 0; ++i) {
      names.push_back(std::string(list[i].name) + ":" + std::to_string(list[i].size));
    }
    catalogue_list_free(list, count);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Allocations that opening the listing itself makes, before the list is allocated.
  static long listing_allocations() {
    // The difference in the allocation count around one open and close gives the number of
    // allocations a scan makes before its own. Tests add to it to choose which later allocation
    // fails.
    const long before = mem_allocation_count();
    dos_close_directory(dos_open_directory("geo"));
    return mem_allocation_count() - before;
  }
  ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path;
};

// A '?' takes exactly one character, so "A?.GEM" accepts AB.GEM and refuses ABC.GEM. A pattern has
// to cover the whole name: X.GEO.BAK contains ".GEO" but does not end there.
TEST(DosNames, PatternsAndEightThreeNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.geo", "TORUS.GEO", true}, {"*.geo", "torus.geo", true},  {"*.geo", "TORUS.GEM", false},
      {"*.geo", "TORUS", false},    {"*.gem", "A.GEM", true},      {"A?.GEM", "AB.GEM", true},
      {"A?.GEM", "ABC.GEM", false}, {"*.geo", "X.GEO.BAK", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.name;
  EXPECT_TRUE(is_dos_83_name("TORUS10M.GEO"));
  EXPECT_TRUE(is_dos_83_name("A.GEM"));
  // The base has ten characters where eight are allowed. The names after it fail for a blank, an
  // empty base and a second dot.
  EXPECT_FALSE(is_dos_83_name("LONGERNAME.GEO"));
  EXPECT_FALSE(is_dos_83_name("MY FILE.GEO"));
  EXPECT_FALSE(is_dos_83_name(".GEO"));
  EXPECT_FALSE(is_dos_83_name("A.B.GEO"));
}

// The base, the '~' and the tail share eight characters. Tail 10 takes three of them and leaves
// five, giving LONGN~10; tail 999999 takes seven and leaves one. Tail 1000000 would leave none, so
// it is refused, as are tail 0 and names with nothing usable before the extension.
TEST(DosNames, AliasesOfLongNames) {
  struct Case {
    const char* name;
    int tail;
    const char* alias;  // null: no alias can be made
  } cases[] = {
      {"TEAPOTMODEL.GEO", 1, "TEAPOT~1.GEO"},
      {"teapot model.geo", 2, "TEAPOT~2.GEO"},  // spaces dropped, upper case
      {"a.b.c.geo", 1, "ABC~1.GEO"},            // extra dots dropped
      {"x+y,z;w=v[1].geo", 1, "X_Y_Z_~1.GEO"},  // + , ; = [ ] become '_'
      {"Readme.markdown", 1, "README~1.MAR"},   // the first three of the last extension
      {"model.tar.gz", 3, "MODELT~3.GZ"},
      {"no_extension_here", 1, "NO_EXT~1"},
      {"a.geo", 1, "A~1.GEO"},               // an 8.3 name beside its upper-case twin
      {"LONGNAME.GEO", 10, "LONGN~10.GEO"},  // the base gives way to the tail
      {"LONGNAME.GEO", 999999, "L~999999.GEO"},
      {"\xC3\x9C"
       "bersicht.geo",
       1, "BERSIC~1.GEO"},  // bytes outside ASCII dropped
      {"my model.", 1, "MYMODE~1"},
      {".geo", 1, nullptr},
      {"   .geo", 1, nullptr},
      {"LONGNAME.GEO", 0, nullptr},
      {"LONGNAME.GEO", 1000000, nullptr},
  };
  for (const Case& c : cases) {
    // Thirteen bytes hold the longest alias: eight characters, the dot, three more and the
    // terminator. The text put in beforehand makes a call that reports success without writing an
    // alias fail the comparison.
    char alias[13] = "unchanged";
    EXPECT_EQ(dos_alias(c.name, c.tail, alias), c.alias != nullptr) << c.name;
    if (c.alias) {
      EXPECT_STREQ(alias, c.alias) << c.name;
    }
  }
}

// Three of the files qualify, with their sizes in bytes: "3DG1 0" is 6 and "3DG1 12" is 7. The
// empty file, the directory and the pipe have matching names and are still left out, and the text
// file fails the pattern.
TEST_F(CatalogueTest, ListsNonEmptyMatchingFilesInUpperCase) {
  write("geo/B.GEO", "3DG1 0");
  write("geo/c.geo", "3DG1 12");
  write("geo/EMPTY.GEO", "");
  write("geo/NOTES.TXT", "not an object");
  write("geo/LONGFILENAME.GEO", "3DG1 0");
  fs::create_directory(dir_ / "geo" / "SUB.GEO");
  ASSERT_EQ(mkfifo("geo/PIPE.GEO", 0644), 0);  // opening it would wait for a writer
  int result = 0;
  alarm(20);  // a scan that opens the pipe fails the test instead of hanging it
  EXPECT_EQ(scan("geo", "*.geo", &result),
            (std::vector<std::string>{"B.GEO:6", "C.GEO:7", "LONGFI~1.GEO:6"}));
  // Cancels the pending alarm, which would otherwise end the whole test process during some later
  // test.
  alarm(0);
  EXPECT_EQ(result, 0);
}

// TEAPOT~1.GEO is a real file here and keeps its name, so the two long teapot names start at tail
// 2. LONGNAME01 to 09 use up LONGNA~1 to ~9, and LONGNAME10 moves on to LONGN~10. "Long Name.geo"
// comes after them all, since a small 'o' sorts behind a capital 'O', and gets tail 11.
TEST_F(CatalogueTest, LongAndCaseTwinNamesGetTheirOwnAliases) {
  const char* files[] = {
      "TEAPOTMODEL.GEO", "teapot model two.geo", "TEAPOT~1.GEO",   "a.geo",
      "A.GEO",           "Long Name.geo",        "LONGNAME01.GEO", "LONGNAME02.GEO",
      "LONGNAME03.GEO",  "LONGNAME04.GEO",       "LONGNAME05.GEO", "LONGNAME06.GEO",
      "LONGNAME07.GEO",  "LONGNAME08.GEO",       "LONGNAME09.GEO", "LONGNAME10.GEO"};
  for (const char* f : files) write(std::string("geo/") + f, "3DG1");
  CatalogueEntry* list = nullptr;
  int32_t count = 0;
  ASSERT_EQ(scan_directory("geo", "*.geo", &list, &count), 0);
  std::vector<std::string> shown;
  for (int32_t i = 0; i < count; ++i)
    shown.push_back(std::string(list[i].name) + " " + list[i].path);
  catalogue_list_free(list, count);
  std::sort(shown.begin(), shown.end());
  // 8.3 names keep their own (the first of two case twins in byte order); then the long
  // names take the lowest free tail, in byte order of their names on disk.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "A.GEO geo\\A.GEO",
                       "A~1.GEO geo\\a.geo",
                       "LONGNA~1.GEO geo\\LONGNAME01.GEO",
                       "LONGNA~2.GEO geo\\LONGNAME02.GEO",
                       "LONGNA~3.GEO geo\\LONGNAME03.GEO",
                       "LONGNA~4.GEO geo\\LONGNAME04.GEO",
                       "LONGNA~5.GEO geo\\LONGNAME05.GEO",
                       "LONGNA~6.GEO geo\\LONGNAME06.GEO",
                       "LONGNA~7.GEO geo\\LONGNAME07.GEO",
                       "LONGNA~8.GEO geo\\LONGNAME08.GEO",
                       "LONGNA~9.GEO geo\\LONGNAME09.GEO",
                       "LONGN~10.GEO geo\\LONGNAME10.GEO",
                       "LONGN~11.GEO geo\\Long Name.geo",
                       "TEAPOT~1.GEO geo\\TEAPOT~1.GEO",
                       "TEAPOT~2.GEO geo\\TEAPOTMODEL.GEO",
                       "TEAPOT~3.GEO geo\\teapot model two.geo",
                   }));
}

// Each cause has its own result: -2 for a folder that isn't there, -5 when no file qualifies, -3
// when the list cannot be allocated.
TEST_F(CatalogueTest, ScanFailures) {
  int result = 0;
  scan("nowhere", "*.geo", &result);
  EXPECT_EQ(result, -2);
  write("geo/EMPTY.GEO", "");
  scan("geo", "*.geo", &result);
  EXPECT_EQ(result, -5);
  write("geo/A.GEO", "x");
  const long live = mem_live_blocks();
  // The argument is worked out before the failure is armed, so the probe's own allocations don't
  // count towards it. The allocation that fails is the first one after the listing is open, the
  // list itself.
  mem_fail_at(listing_allocations() + 1);
  scan("geo", "*.geo", &result);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(mem_live_blocks(), live);
  mem_fail_at(0);
}

TEST_F(CatalogueTest, GrowsPastTwentyEntries) {
  for (int i = 0; i < 45; ++i) write("geo/O" + std::to_string(i) + ".GEO", "3DG1");
  int result = 0;
  EXPECT_EQ(scan("geo", "*.geo", &result).size(), 45u);
  EXPECT_EQ(result, 0);
  // The list, the paths of the first 21 entries, then the first growth; and one path.
  const long live = mem_live_blocks();
  // Past the listing, allocation 1 is the list, 2 to 22 are the paths of 21 entries and 23 is the
  // growth. Both numbers are computed before the loop arms anything. Either failure has to free
  // the list and the paths gathered so far, which the live block count checks.
  for (long n : {listing_allocations() + 23, listing_allocations() + 2}) {
    mem_fail_at(n);
    scan("geo", "*.geo", &result);
    EXPECT_EQ(result, -4) << n;
    EXPECT_EQ(mem_live_blocks(), live) << n;
  }
  mem_fail_at(0);
}

// The pop-up takes its width from the text of its first item alone, so "A.GEM" is filled up with
// seven blanks to twelve characters, the length of the longest 8.3 name. The order runs across
// both folders, and the header in open_menu[0] carries the item count.
TEST_F(CatalogueTest, OpenMenuIsSortedWithThePaddedFirstName) {
  write("geo/B.GEO", "3DG1");
  write("geo/C.GEO", "3DG1");
  write("gem/A.GEM", "1 1 1");
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  ASSERT_EQ(catalogue_count, 3);
  ASSERT_EQ(open_item.submenu, open_menu);
  EXPECT_EQ(open_menu[0].value, 3);
  EXPECT_STREQ(open_menu[1].text, "A.GEM       ");
  EXPECT_STREQ(open_menu[2].text, "B.GEO");
  EXPECT_STREQ(open_menu[3].text, "C.GEO");
}

// The two files differ only in letter case, so their vertex counts tell which one was loaded.
// A.GEO, with four vertices, keeps its name and sorts first; a.geo, with three, is listed as
// A~1.GEO.
TEST_F(CatalogueTest, EachEntryOpensTheFileItWasListedFrom) {
  headless_reset();
  write("geo/a.geo", "3DG1 3  0 0 0  1 0 0  0 1 0  3 0 1 2 5  0");
  write("geo/A.GEO", "3DG1 4  0 0 0  1 0 0  1 1 0  0 1 0  4 0 1 2 3 5  0");
  write("gem/B.GEM", "1");
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  ASSERT_EQ(catalogue_count, 3);
  std::vector<int32_t> vertices;
  for (int s = 0; s < 2; ++s) {
    open_catalogue_entry(s);  // each with the GEO loader, whatever its case on disk
    vertices.push_back(current_object.vertex_count);
  }
  EXPECT_EQ(vertices, (std::vector<int32_t>{4, 3}));
  EXPECT_STREQ(catalogue[0].path, "geo\\A.GEO");
  EXPECT_STREQ(catalogue[1].path, "geo\\a.geo");
  catalogue_free();

  write("geo/A.GEO", "");  // an empty file no longer hides its namesake
  build_catalogue(&open_item);
  ASSERT_EQ(catalogue_count, 2);
  EXPECT_STREQ(catalogue[0].path, "geo\\a.geo");
}

// A name already found in an earlier folder hides its namesake in a later one, whatever the case,
// unlike case twins within one folder, which are both listed. Alias tails run on across folders:
// the user's teapot gets ~1 and the installed one ~2.
TEST_F(CatalogueTest, ListsTheObjectsOfEveryDataFolderCurrentFirst) {
  for (const char* folder : {"xdg/zolt/geo", "installed/geo", "installed/gem"}) {
    fs::create_directories(dir_ / folder);
  }
  write("geo/B.GEO", "3DG1");
  write("xdg/zolt/geo/b.geo", "3DG1");  // the current folder's B.GEO is the one found
  write("xdg/zolt/geo/C.GEO", "3DG1");
  write("xdg/zolt/geo/TEAPOTMODEL.GEO", "3DG1");
  write("installed/geo/TEAPOTMODELTWO.GEO", "3DG1");
  write("installed/gem/A.GEM", "1");  // the current folder's gem/ is empty
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  EXPECT_EQ(listed(), (std::vector<std::string>{
                          "A.GEM        installed/gem/A.GEM",
                          "B.GEO geo\\B.GEO",
                          "C.GEO xdg/zolt/geo/C.GEO",
                          "TEAPOT~1.GEO xdg/zolt/geo/TEAPOTMODEL.GEO",
                          "TEAPOT~2.GEO installed/geo/TEAPOTMODELTWO.GEO",
                      }));
  EXPECT_EQ(open_menu[0].value, 5);
}

TEST_F(CatalogueTest, AddedFilesJoinTheEndOfTheOpenMenu) {
  headless_reset();
  write("geo/B.GEO", "3DG1 3  0 0 0  1 0 0  0 1 0  3 0 1 2 5  0");
  write("gem/A.GEM", "1");
  fs::create_directories(dir_ / "models");
  write("models/teapot model.obj", "v 0 0 0");
  write("models/B.GEO", "3DG1 4  0 0 0  1 0 0  1 1 0  0 1 0  4 0 1 2 3 5  0");
  write("models/empty.obj", "");
  ASSERT_EQ(mkfifo("models/pipe.obj", 0644), 0);
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  ASSERT_EQ(catalogue_count, 2);

  EXPECT_EQ(catalogue_add_file("models/teapot model.obj"), 2);
  // The same file reached by another spelling of its path gives back its existing index instead of
  // a second entry.
  EXPECT_EQ(catalogue_add_file((dir_ / "models/../models/teapot model.obj").c_str()), 2);
  EXPECT_EQ(catalogue_add_file("geo/B.GEO"), 1);  // listed already, from geo/
  EXPECT_EQ(catalogue_add_file("models/B.GEO"), 3);
  for (const char* refused : {"models/none.obj", "models", "models/empty.obj", "models/pipe.obj"}) {
    EXPECT_EQ(catalogue_add_file(refused), -1) << refused;
  }
  // Added files keep the order in which they came and are not sorted in: TEAPOT~1.OBJ stands
  // before B~1.GEO. The latter needs an alias because B.GEO is already taken by the file from
  // geo/.
  EXPECT_EQ(listed(), (std::vector<std::string>{"A.GEM        gem\\A.GEM", "B.GEO geo\\B.GEO",
                                                "TEAPOT~1.OBJ models/teapot model.obj",
                                                "B~1.GEO models/B.GEO"}));
  ASSERT_EQ(open_item.submenu, open_menu);
  EXPECT_EQ(open_menu[0].value, 4);
  // This compares addresses, not letters: the menu items point at the names held in the catalogue.
  // When adding a file moves the catalogue, the texts of all items must be set again.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(open_menu[i].text, catalogue[i - 1].name) << i;
  open_catalogue_entry(3);  // the GEO loader, by the name shown
  EXPECT_EQ(current_object.vertex_count, 4);
}

// A file named on the command line or dropped opens by its own path: a '\\' in it is a
// character of its name, not a folder, and its letter case is its own.
TEST_F(CatalogueTest, AddedFilesOpenByTheirOwnPaths) {
  headless_reset();
  write("geo/B.GEO", "3DG1 3  0 0 0  1 0 0  0 1 0  3 0 1 2 5  0");
  write("gem/A.GEM", "1");
  fs::create_directories(dir_ / "bs/a");
  write("bs/a\\b.geo", "3DG1 4  0 0 0  1 0 0  1 1 0  0 1 0  4 0 1 2 3 5  0");
  // A decoy with three vertices at the path that results if the '\\' is read as a folder
  // separator. Loading four vertices shows that the name was taken literally.
  write("bs/a/b.geo", "3DG1 3  0 0 0  1 0 0  0 1 0  3 0 1 2 5  0");
  write("bs/C.GEO", "3DG1 3  0 0 0  1 0 0  0 1 0  3 0 1 2 5  0");
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  const int entry = catalogue_add_file("bs/a\\b.geo");
  ASSERT_GE(entry, 0);
  open_catalogue_entry(entry);
  EXPECT_EQ(current_object.vertex_count, 4) << "bs/a\\b.geo, not bs/a/b.geo";
  EXPECT_EQ(catalogue_add_file("bs/c.geo"), -1) << "no other letter case";
  EXPECT_EQ(catalogue_add_file("bs\\C.GEO"), -1) << "no other separator";
}

// A failed addition must leave count, menu and allocations as they were, so each of its three
// allocations is made to fail in turn. A successful one must also move an open pop-up to the new
// table, since menu_run reads its items from the context every frame.
TEST_F(CatalogueTest, AddingAFileKeepsTheMenuOnFailureAndAnOpenPopupInStep) {
  write("geo/B.GEO", "3DG1");
  write("gem/A.GEM", "1");
  write("x.obj", "v 0 0 0");
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  const long live = mem_live_blocks();
  for (long n : {1L, 2L, 3L}) {  // the new menu, the path, the catalogue
    mem_fail_at(n);
    EXPECT_EQ(catalogue_add_file("x.obj"), -2) << n;
    mem_fail_at(0);
    EXPECT_EQ(catalogue_count, 2) << n;
    EXPECT_EQ(open_item.submenu, open_menu) << n;
    EXPECT_EQ(mem_live_blocks(), live) << n;
  }
  // The Open pop-up is showing: its level reads the new table from now on.
  MenuContext popup;
  popup.items = open_menu + 1;
  main_menu.child = &popup;
  EXPECT_EQ(catalogue_add_file("x.obj"), 2);
  // The pop-up lives on the stack, while a menu level owns its child and releases it with
  // mem_free. It has to be detached before the test ends.
  main_menu.child = nullptr;
  EXPECT_EQ(popup.items, open_menu + 1);
  EXPECT_STREQ(open_menu[3].text, "X.OBJ");
}

// With no catalogue built beforehand, the added file becomes entry 0. As the first item it also
// sets the pop-up's width, so it gets the seven blanks too.
TEST_F(CatalogueTest, AFileAddedToNoCatalogueStartsOne) {
  write("x.obj", "v 0 0 0");
  EXPECT_EQ(catalogue_add_file("x.obj"), 0);
  ASSERT_EQ(catalogue_count, 1);
  EXPECT_STREQ(open_menu[1].text, "X.OBJ       ");
}

// Without MENU_ITEM_PLAIN_TEXT, build_popup would draw a groove in place of a name starting with
// '-' and set its value to 1, which disables the item. The exact comparison also shows that the
// disabled bit is clear.
TEST_F(CatalogueTest, ObjectNamesAreNeverSeparators) {
  write("geo/-A.GEO", "3DG1");
  write("gem/-B.GEM", "1");
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  ASSERT_EQ(catalogue_count, 2);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(open_menu[i].value, MENU_ITEM_PLAIN_TEXT) << i;
}

TEST_F(CatalogueTest, AFirstNameOfTwelveCharactersGetsNoBlanks) {
  write("geo/ABCDEFGH.GEO", "3DG1");
  write("gem/Z.GEM", "1");
  MenuItem open_item = {"Open         >", 0, nullptr};
  build_catalogue(&open_item);
  EXPECT_STREQ(open_menu[1].text, "ABCDEFGH.GEO");
}

// Either kind missing is enough to end the program, first GEO and then GEM, which is why other
// tests write one file of each before building. EXPECT_EXIT runs the call in a child process, so
// the test itself goes on after the exit.
TEST_F(CatalogueTest, MissingObjectsStopTheProgram) {
  write("gem/A.GEM", "1");
  MenuItem open_item = {"Open         >", 0, nullptr};
  EXPECT_EXIT(build_catalogue(&open_item), ::testing::ExitedWithCode(0), "");
  write("geo/B.GEO", "3DG1");
  fs::remove(dir_ / "gem" / "A.GEM");
  EXPECT_EXIT(build_catalogue(&open_item), ::testing::ExitedWithCode(0), "");
}

}  // namespace
