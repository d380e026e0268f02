/*
 * Checks the resource archive's reader and writer against files built byte by byte in a scratch
 * folder. archive_bytes lays out an archive independently of the code under test, the fixture's
 * open writes and opens it, and read_member fetches contents through the same res_ calls for
 * members and loose files. The other direction compares what archive_add_member leaves on disk
 * with the hand-made layout. The open archive is global state, seen through resource_archive, so
 * it is closed after each test. The lines printed while creating and adding are compared too, so
 * their exact text matters.
 */
#include "gfx2d/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores v with its lowest byte first, growing the buffer with zeros if needed. The cast to
// unsigned makes negative values, which several tests write on purpose, shift predictably.
void put32(Bytes& out, size_t at, int32_t v) {
  if (out.size() < at + 4) out.resize(at + 4);
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// One directory entry and its contents. The size can be set apart from the data so that a test can
// describe a member that claims more than the file holds.
struct Member {
  std::string name;
  int32_t offset;
  std::string data;
  // A marker is needed because 0 and negative sizes are themselves test values.
  int32_t size = INT32_MIN;  // INT32_MIN: the data's length
};

// An archive laid out by hand: count, 22-byte entries, the full directory area, the data.
Bytes archive_bytes(const std::vector<Member>& members, int32_t count = -1) {
  // The directory area has room for 64 entries: 4 + 64 * 22 = 1412, the offset at which the first
  // member's data usually starts below.
  Bytes out(ARCHIVE_DATA_START, 0);
  // Any negative count selects the real number of members, so a test that wants a negative count
  // in the file has to overwrite it afterwards with put32.
  put32(out, 0, count < 0 ? int32_t(members.size()) : count);
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    const size_t at = 4 + 22 * i;
    // The name field is 14 bytes and already zero, so a shorter name ends in a NUL without further
    // work.
    std::copy(m.name.begin(), m.name.end(), out.begin() + at);
    put32(out, at + 14, m.offset);
    put32(out, at + 18, m.size == INT32_MIN ? int32_t(m.data.size()) : m.size);
    // An entry without data leaves the file's length alone. This also keeps offsets such as -5 and
    // 90000 from being used to address the buffer.
    if (m.data.empty()) continue;
    // The buffer only ever grows, so members may be listed in any order, and gaps between them
    // stay zero.
    if (out.size() < m.offset + m.data.size()) out.resize(m.offset + m.data.size());
    std::copy(m.data.begin(), m.data.end(), out.begin() + m.offset);
  }
  return out;
}

// Reads what a handle gives, n bytes at most.
std::string read(FILE* f, size_t n) {
  std::string s(n, '\0');
  // Cuts the string to what was really read, so a read at the end of the file gives a shorter text
  // instead of padding.
  s.resize(std::fread(s.data(), 1, n, f));
  return s;
}

// The whole of a member or loose file, its size found by seeking to its end.
std::string read_member(const char* name) {
  // The marker text tells a name that is not found from a member of length 0, which gives "".
  FILE* f = res_open(name, "rb");
  if (!f) return "(none)";
  res_seek(f, 0, SEEK_END);
  const int32_t size = res_tell(f);
  res_seek(f, 0, SEEK_SET);
  std::string s = read(f, size_t(size));
  res_close(f);
  return s;
}

// Each test gets its own scratch folder, so the relative names used below start out absent.
// TearDown runs before the fixture's members are destroyed, so the archive is closed while its
// folder still exists.
class Archive : public testing::Test {
 protected:
  ScratchDir dir;
  void TearDown() override { archive_close(); }
  // Opens an archive built from members, as "rb".
  void open(const std::vector<Member>& members) {
    write_file("test.qav", archive_bytes(members));
    // A failing ASSERT leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(archive_open("test.qav", "rb"), 0);
  }
};

TEST_F(Archive, LooseFilesFirstThenMembersByName) {
  write_file("pointer.pcx", "loose");
  open({{"pointer.pcx", 1412, "member pointer"},
        {"font6x7.pcx", 1426, "font"},
        {"dup.bin", 1430, "first"},
        {"DUP.BIN", 1435, "second"},
        {"torus10m.GEO", 1441, "torus"},
        {"GEO\\A.GEO", 1446, "prefixed"},
        {"a_b[1].x", 1454, "brackets"}});
  // The names cover both sides of each comparison rule. '{' and '[' differ by 0x20, just as 'a'
  // and 'A' do, so a comparison that merely masked that bit would wrongly match them.
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"pointer.pcx", "loose"},  // the loose file shadows the member
      {"FONT6X7.PCX", "font"},   // letters compare without case
      {"Font6x7.Pcx", "font"},
      {"dup.bin", "first"},  // the first of equal names wins
      {"Dup.Bin", "first"},
      {"geo\\torus10m.GEO", "(none)"},  // a prefix takes part in the comparison
      {"geo\\a.geo", "prefixed"},
      {"geo/a.geo", "(none)"},  // every other byte compares exactly
      {"A_B{1}.X", "(none)"},   // '{' is not '[' in another case
      {"A_B[1].X", "brackets"},
      {"font6x7.pc", "(none)"},  // the whole string takes part
      {"font6x7.pcxx", "(none)"},
      {"", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_member(c.name), c.content) << c.name;
}

// res_tell and res_seek count from the member's start, while std::ftell shows the place in the
// archive itself. The member covers 5000 to 5300, so its end is 300 to one and 5300 to the other.
TEST_F(Archive, MemberPositionsAreRelative) {
  open({{"gap.bin", 5000, std::string(300, 'm')}, {"next.bin", 5300, "after"}});
  FILE* f = res_open("gap.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(res_tell(f), 0);
  EXPECT_EQ(res_seek(f, 0, SEEK_END), 0);
  EXPECT_EQ(res_tell(f), 300);
  EXPECT_EQ(read(f, 5), "after");  // reading on runs into the bytes that follow
  // A seek may land before the member: 300 - 769 = -469, and 5000 - 469 = 4531 in the archive. The
  // position is not clamped to the member's start.
  EXPECT_EQ(res_seek(f, -769, SEEK_END), 0);
  EXPECT_EQ(std::ftell(f), 4531);
  EXPECT_EQ(res_seek(f, 10, SEEK_SET), 0);
  EXPECT_EQ(std::ftell(f), 5010);
  EXPECT_EQ(res_seek(f, 5, SEEK_CUR), 0);
  EXPECT_EQ(res_tell(f), 15);
  res_close(f);
  // Closing a member keeps the archive for the next one.
  EXPECT_EQ(read_member("next.bin"), "after");
  EXPECT_EQ(read_member("gap.bin"), std::string(300, 'm'));
}

TEST_F(Archive, LooseFilePositionsPassThrough) {
  // An archive is open here so that the loose handle has to be told apart from a member's: its
  // positions get no offset, and closing it must leave the archive usable.
  open({{"x.bin", 1412, "member"}});
  write_file("loose.bin", "0123456789");
  FILE* f = res_open("loose.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(res_seek(f, -3, SEEK_END), 0);
  EXPECT_EQ(res_tell(f), 7);
  EXPECT_EQ(read(f, 5), "789");
  res_close(f);
  EXPECT_EQ(read_member("x.bin"), "member");
}

TEST_F(Archive, BadArchivesAreRefusedAndThePreviousStays) {
  // The count claims two entries, which need 4 + 2 * 22 = 48 bytes, but the file is cut to 36, in
  // the middle of the second.
  Bytes short_directory = archive_bytes({{"a", 1412, "x"}}, 2);
  short_directory.resize(4 + 22 + 10);
  const Bytes no_nul = [] {
    Bytes b = archive_bytes({{"a", 1412, "x"}});
    // Fills all 14 bytes of the name field, leaving no room for the terminating NUL.
    std::fill(b.begin() + 4, b.begin() + 18, uint8_t('N'));
    return b;
  }();
  const struct {
    const char* what;
    Bytes bytes;
    int result;
  } cases[] = {
      {"empty file", {}, -2},
      {"three bytes", {0, 0, 0}, -2},
      {"count 65", archive_bytes({}, 65), -3},
      {"count -1",
       [] {
         // Passing -1 to archive_bytes would select its default, so the count is patched in.
         Bytes b = archive_bytes({});
         put32(b, 0, -1);
         return b;
       }(),
       -3},
      {"count -3",
       [] {
         Bytes b = archive_bytes({});
         put32(b, 0, -3);
         return b;
       }(),
       -3},
      {"directory shorter than the count", short_directory, -2},
      {"name without its end", no_nul, -2},
  };
  open({{"keep.txt", 1412, "kept"}});
  // The good archive is opened once, before the loop. Every refused open must leave it in use,
  // which reading keep.txt proves after each case. A count out of range gives -3, a directory that
  // is too short or malformed gives -2.
  for (const auto& c : cases) {
    write_file("bad.qav", c.bytes);
    EXPECT_EQ(archive_open("bad.qav", "rb"), c.result) << c.what;
    EXPECT_EQ(read_member("keep.txt"), "kept") << c.what;
  }
}

// One bad entry does not condemn the archive. In the first case the file ends at 1417, but offset
// 1416 with size 2 would need 1418.
TEST_F(Archive, AMemberOutsideTheFileIsRefusedAlone) {
  const struct {
    const char* what;
    Member bad;
  } cases[] = {
      {"member past the end", {"bad", 1416, "x", 2}},
      {"member offset past the end", {"bad", 90000, "", 0}},
      {"negative offset", {"bad", -5, "", 0}},
      {"negative size", {"bad", 1416, "x", -1000}},
  };
  for (const auto& c : cases) {
    write_file("one.qav", archive_bytes({{"keep.txt", 1412, "kept"}, c.bad}));
    ASSERT_EQ(archive_open("one.qav", "rb"), 0) << c.what;
    // The bad entry still counts and keeps its index, so entry 1 exists in the directory while
    // archive_member gives null for it.
    EXPECT_EQ(resource_archive.count, 2) << c.what;
    EXPECT_EQ(res_open("bad", "rb"), nullptr) << c.what;
    EXPECT_EQ(archive_member(1), nullptr) << c.what;
    EXPECT_EQ(read_member("keep.txt"), "kept") << c.what;
    write_file("bad", "loose");  // a loose file of the name is still found first
    EXPECT_EQ(read_member("bad"), "loose") << c.what;
    // Without this the loose file would be found in the next round, where res_open has to return
    // null.
    std::remove("bad");
  }
}

TEST_F(Archive, SmallButSoundArchivesOpen) {
  const struct {
    const char* what;
    Bytes bytes;
    int32_t count;
  } cases[] = {
      {"count only", {0, 0, 0, 0}, 0},
      {"directory ends after the last entry",
       [] {
         // The file has 29 bytes: the entry ends at 26 and three bytes of data follow directly. A
         // reader must therefore not insist on the full 1412-byte directory area.
         Bytes b(4 + 22 + 3, 0);
         put32(b, 0, 1);
         b[4] = 'a';
         put32(b, 4 + 14, 26);
         put32(b, 4 + 18, 3);
         return b;
       }(),
       1},
      {"member ends at the file's end", archive_bytes({{"a", 1412, "xyz"}}), 1},
  };
  for (const auto& c : cases) {
    write_file("ok.qav", c.bytes);
    EXPECT_EQ(archive_open("ok.qav", "rb"), 0) << c.what;
    EXPECT_EQ(resource_archive.count, c.count) << c.what;
  }
}

TEST_F(Archive, MissingArchiveIsCreatedOnlyInWritableModes) {
  const struct {
    const char* mode;
    int result;
    const char* console;
  } cases[] = {
      {"rb", -1, ""},
      {"r", -1, ""},
      {"Rb", -1, ""},
      {"rb+", -1, ""},  // only a '+' right after the 'r' makes a read mode writable
      {"r+b", 0, "lo writo\nahora!!\n"},
      {"wb", 0, "lo writo\nahora!!\n"},
      {"w+b", 0, "lo writo\nahora!!\n"},
  };
  for (const auto& c : cases) {
    // Each mode has to start without the file, or one case's new archive would be opened by the
    // next.
    std::remove("new.qav");
    testing::internal::CaptureStdout();
    const int result = archive_open("new.qav", c.mode);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console) << c.mode;
    EXPECT_EQ(result, c.result) << c.mode;
    if (result == 0) {
      archive_close();
      // A new archive is an empty directory area: count 0 and 64 blank entries, all zero bytes.
      EXPECT_EQ(read_file("new.qav"), Bytes(1412, 0)) << c.mode;
    } else {
      EXPECT_FALSE(file_exists("new.qav")) << c.mode;
    }
  }
  testing::internal::CaptureStdout();
  // The first line is printed before the file is created and the second only after success, so a
  // failed creation shows just the first.
  EXPECT_EQ(archive_open("no/such/folder/new.qav", "r+b"), -1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "lo writo\n");
  EXPECT_EQ(resource_archive.file, nullptr);
  // A name that cannot be read for another reason than its absence is left alone.
  write_file("plain", "not a folder");
  // Here a plain file stands where a folder is expected, so the open fails with another error than
  // a missing file. The empty output shows that no creation was tried.
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive_open("plain/new.qav", "r+b"), -1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Archive, WritingModesStartAnExistingArchiveAfresh) {
  write_file("old.qav", archive_bytes({{"gone.txt", 1412, "old data"}}));
  ASSERT_EQ(archive_open("old.qav", "w+b"), 0);
  EXPECT_EQ(resource_archive.count, 0);
  EXPECT_EQ(read_member("gone.txt"), "(none)");
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive_add_member("new.txt", "new", 3), 0);
  // The printed numbers are the new member's offset, then the offset and size of the member before
  // it, or zeros when there is none. The next add gives 1412 + 3 = 1415.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1412 0 0\n");
  archive_close();
  EXPECT_EQ(read_file("old.qav"), archive_bytes({{"new.txt", 1412, "new"}}));
  // Updating in place keeps what is there.
  ASSERT_EQ(archive_open("old.qav", "r+b"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive_add_member("more.txt", "more", 4), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1415 1412 3\n");
  archive_close();
  EXPECT_EQ(read_file("old.qav"),
            archive_bytes({{"new.txt", 1412, "new"}, {"more.txt", 1415, "more"}}));
}

// Each member starts where the previous one ends: 1412, 1412 + 5 = 1417, 1417 + 3 = 1420. The
// empty member takes no room, so it shares offset 1420 with the one after it.
TEST_F(Archive, AddedMembersAreLaidOutByTheBook) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(archive_open("built.qav", "r+b"), 0);
  EXPECT_EQ(archive_add_member("a.txt", "hello", 5), 0);
  EXPECT_EQ(archive_add_member("B.TXT", "abc", 3), 0);
  EXPECT_EQ(archive_add_member("empty", "", 0), 0);
  EXPECT_EQ(read_member("b.txt"), "abc");
  EXPECT_EQ(archive_add_member("c123456.txt", "z", 1), 0);  // after a read on the same stream
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "lo writo\nahora!!\n1412 0 0\n1417 1412 5\n1420 1417 3\n1420 1420 0\n");
  archive_close();
  EXPECT_EQ(read_file("built.qav"), archive_bytes({{"a.txt", 1412, "hello"},
                                                   {"B.TXT", 1417, "abc"},
                                                   {"empty", 1420, ""},
                                                   {"c123456.txt", 1420, "z"}}));
  // Reopened for reading, the members are all there.
  ASSERT_EQ(archive_open("built.qav", "rb"), 0);
  EXPECT_EQ(read_member("A.TXT"), "hello");
  EXPECT_EQ(read_member("c123456.txt"), "z");
}

// The archives the reader accepts that an add must not damage.
TEST_F(Archive, AddedMembersGoAfterEveryMember) {
  const Bytes compact = [] {  // 31 bytes: member a right after its own entry
    Bytes b = {1, 0, 0, 0, 'a'};
    b.resize(4 + 22);
    put32(b, 4 + 14, 26);
    put32(b, 4 + 18, 5);
    for (char c : std::string("hello")) b.push_back(uint8_t(c));
    return b;
  }();
  // A new entry must not overwrite data, and new data must go after the furthest end, not after
  // the last entry listed. In compact, the second entry would cover bytes 26 to 48, where "hello"
  // lies, so the add is refused. With A ending at 2100 and B at 1462, the data goes to 2100. An
  // empty member at 30 has no bytes to lose, so it blocks nothing.
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<std::pair<std::string, std::string>> members;
    int result;
    int32_t offset;
  } cases[] = {
      {"a member inside the directory area", compact, {{"a", "hello"}}, -3, 0},
      {"members out of order",
       archive_bytes({{"A", 2000, std::string(100, 'A')}, {"B", 1412, std::string(50, 'B')}}),
       {{"A", std::string(100, 'A')}, {"B", std::string(50, 'B')}},
       0,
       2100},
      {"an empty member inside the directory area", archive_bytes({{"z", 30, "", 0}}), {}, 0, 1412},
      {"a member past the file's end",
       archive_bytes({{"keep", 1412, "kept"}, {"bad", 1416, "x", 2}}),
       {{"keep", "kept"}},
       -3,
       0},
  };
  archive_set_quiet(true);
  const std::string added(600, 'C');
  for (const auto& c : cases) {
    write_file("add.qav", c.bytes);
    ASSERT_EQ(archive_open("add.qav", "r+b"), 0) << c.what;
    const int32_t count = resource_archive.count;
    EXPECT_EQ(archive_add_member("C", added.data(), int32_t(added.size())), c.result) << c.what;
    archive_close();
    if (c.result != 0) {
      // A refused add must leave the file identical byte for byte, not merely readable.
      EXPECT_EQ(read_file("add.qav"), c.bytes) << c.what;
    }
    ASSERT_EQ(archive_open("add.qav", "rb"), 0) << c.what;
    EXPECT_EQ(resource_archive.count, count + (c.result == 0)) << c.what;
    for (const auto& [name, data] : c.members) EXPECT_EQ(read_member(name.c_str()), data) << c.what;
    if (c.result == 0) {
      // Entries are numbered from 0, so the count taken before the add is the new entry's index.
      EXPECT_EQ(resource_archive.directory[count].offset, c.offset) << c.what;
      EXPECT_EQ(read_member("C"), added) << c.what;
    }
  }
  // Other tests compare the printed lines, so the setting must not stay on.
  archive_set_quiet(false);
}

// A write that fails for want of room (here the file size limit) leaves the archive as it
// was, on disk and in memory, and the next add that fits goes where the failed one would.
TEST_F(Archive, AFailedAddLeavesTheArchiveAsItWas) {
  write_file("limit.qav", archive_bytes({{"keep", 1412, "kept"}}));
  const Bytes before = read_file("limit.qav");
  ASSERT_EQ(archive_open("limit.qav", "r+b"), 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the limit; ignored, it lets the
  // write fail with an error that archive_add_member can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // The add would need 1416 + 8000 = 9416 bytes. Only the soft limit is lowered, so it can be
  // raised again afterwards.
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string big(8000, 'b');
  testing::internal::CaptureStdout();
  const int result = archive_add_member("big", big.data(), int32_t(big.size()));
  testing::internal::GetCapturedStdout();
  // The limit holds for the whole process, so it is lifted before any check can write output or
  // leave the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(resource_archive.count, 1);
  EXPECT_EQ(archive_find("big"), -1);
  // Only bytes after the last member were written: what the archive holds is unchanged.
  const Bytes after = read_file("limit.qav");
  // The failed write may have left bytes past the old end, so only the original length is
  // compared.
  EXPECT_EQ(Bytes(after.begin(), after.begin() + long(before.size())), before);
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive_add_member("small", "s", 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1416 1412 4\n");
  archive_close();
  ASSERT_EQ(archive_open("limit.qav", "rb"), 0);
  EXPECT_EQ(resource_archive.count, 2);
  EXPECT_EQ(read_member("keep"), "kept");
  EXPECT_EQ(read_member("small"), "s");
}

TEST_F(Archive, AQuietArchivePrintsNothing) {
  archive_set_quiet(true);
  testing::internal::CaptureStdout();
  ASSERT_EQ(archive_open("quiet.qav", "r+b"), 0);
  EXPECT_EQ(archive_add_member("a", "x", 1), 0);
  EXPECT_EQ(archive_open("quiet.qav", "rb"), 0);
  EXPECT_EQ(archive_add_member("b", "x", 1), -3);  // even its error line
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  archive_set_quiet(false);
}

// Walks through the refusal codes: -2 without an archive, -4 for an empty name or one over 12
// characters, -3 for a negative size or a failed write, and -1 when all 64 entries are taken.
TEST_F(Archive, AddMemberRefusals) {
  EXPECT_EQ(archive_add_member("a", "x", 1), -2);  // no archive
  testing::internal::CaptureStdout();
  ASSERT_EQ(archive_open("full.qav", "w+b"), 0);
  EXPECT_EQ(archive_add_member("", "x", 1), -4);
  EXPECT_EQ(archive_add_member("abcdefghi.jkl", "x", 1), -4);  // 13 characters
  EXPECT_EQ(archive_add_member("neg", "x", -1), -3);
  EXPECT_EQ(resource_archive.count, 0);
  for (int i = 0; i < 64; ++i) {
    const std::string name = "m" + std::to_string(i);
    ASSERT_EQ(archive_add_member(name.c_str(), name.data(), int32_t(name.size())), 0) << i;
  }
  EXPECT_EQ(archive_add_member("one.more", "x", 1), -1);
  testing::internal::GetCapturedStdout();
  archive_close();
  ASSERT_EQ(archive_open("full.qav", "rb"), 0);
  EXPECT_EQ(resource_archive.count, 64);
  // Reads the last slot, to show that a full directory stays usable to its end.
  EXPECT_EQ(read_member("M63"), "m63");
  // A read-only archive cannot grow, and its count stays as it is.
  write_file("ro.qav", archive_bytes({}));
  ASSERT_EQ(archive_open("ro.qav", "rb"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive_add_member("a", "x", 1), -3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(resource_archive.count, 0);
  EXPECT_EQ(read_member("a"), "(none)");
}

TEST_F(Archive, CloseForgetsTheMembers) {
  open({{"x.bin", 1412, "member"}});
  archive_close();
  EXPECT_EQ(resource_archive.file, nullptr);
  EXPECT_EQ(resource_archive.count, 0);
  // With the archive closed and no loose file of that name, there is nowhere left to find it.
  EXPECT_EQ(res_open("x.bin", "rb"), nullptr);
  archive_close();  // twice is harmless
}

}  // namespace
