// zolt-qav and zolt-pcx from the command line: exit status, messages and the files made.

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx2d/archive.h"
#include "gfx2d/pcx.h"
#include "pcx_write.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "system_palette.h"

namespace {

// Runs a tool in the current folder and collects what it printed.
ToolRun run(const std::string& command) {
  // Each run writes tool-out.txt and tool-err.txt into the current folder, replacing those of the
  // run before, so a test that counts files there has to allow for two more.
  return run_tool(command);
}

TEST(ZoltQav, AddListExtract) {
  // The scratch folder must come first: the names below are relative and land wherever the process
  // currently is.
  ScratchDir dir;
  write_file("one.txt", "first member");
  // The explicit length of 3 is needed because the text starts with a zero byte; passed as a plain
  // C string it would be written as an empty file.
  write_file("TWO.BIN", std::string("\0\1\2", 3));
  ToolRun r = run("zolt-qav add new.qav one.txt TWO.BIN");
  // The first member starts at 1412, which is 4 + 64 * 22: a four-byte count and room for 64
  // directory entries of 22 bytes. The first file has 12 bytes, so the second lands at 1412 + 12 =
  // 1424.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "created new.qav\nadded one.txt: 12 bytes at 1412\nadded TWO.BIN: 3 bytes at 1424\n");
  r = run("zolt-qav list new.qav");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "one.txt              12 bytes at 1412\nTWO.BIN               3 bytes at 1424\n");
  std::filesystem::create_directory("x");
  // Extract writes into the current folder, so a separate one keeps the results apart from the
  // source files they are compared with.
  std::filesystem::current_path("x");
  // The member is asked for in lower case but stored as TWO.BIN: the lookup ignores case, and the
  // file made takes the stored name.
  r = run("zolt-qav extract ../new.qav two.bin");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("TWO.BIN"), read_file("../TWO.BIN"));
  EXPECT_FALSE(file_exists("one.txt"));
  r = run("zolt-qav extract --force ../new.qav");  // TWO.BIN is there already
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("one.txt"), read_file("../one.txt"));
}

TEST(ZoltQav, RefusalsAreClearAndChangeNothing) {
  ScratchDir dir;
  write_file("a.txt", "a");
  write_file("long_name_of_file.txt", "b");
  ASSERT_EQ(run("zolt-qav add arch.qav a.txt").status, 0);
  // The cases below all run against this one archive, so a single comparison with these bytes at
  // the end covers them all.
  const auto before = read_file("arch.qav");
  // Two bytes cannot even hold the four-byte member count.
  write_file("bad.qav", "no");
  write_file("c.txt", "c");
  std::filesystem::create_directory("sub");
  // A member is named by the last part of its path and compared without regard to case, so this
  // file and c.txt want the same name.
  write_file("sub/C.TXT", "C");
  // Status 2 means the command line itself is wrong, 1 that the command was understood but could
  // not be done. Where several names are given, one bad name refuses the whole command: removing
  // a.txt and b.txt must leave a.txt in the archive although it exists.
  const struct {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {"zolt-qav", 2, "zolt-qav: a command is required: list, add, remove, replace or extract"},
      {"zolt-qav list", 2, "zolt-qav: ARCHIVE is required (see zolt-qav list --help)"},
      {"zolt-qav frobnicate arch.qav", 2, "zolt-qav: unknown command frobnicate"},
      {"zolt-qav list missing.qav", 1, "zolt-qav: cannot open missing.qav"},
      {"zolt-qav list bad.qav", 1, "zolt-qav: bad.qav is damaged"},
      {"zolt-qav add arch.qav a.txt", 1, "zolt-qav: arch.qav already holds a.txt"},
      {"zolt-qav add arch.qav long_name_of_file.txt", 1, "member names are 1 to 12 characters"},
      {"zolt-qav add arch.qav nothere.txt", 1, "zolt-qav: cannot open nothere.txt"},
      {"zolt-qav add arch.qav c.txt sub/C.TXT", 1, "zolt-qav: C.TXT is named twice"},
      {"zolt-qav extract arch.qav b.txt", 1, "zolt-qav: arch.qav has no member b.txt"},
      {"zolt-qav extract arch.qav a.txt", 1,
       "zolt-qav: refusing to overwrite a.txt: it is there already (--force replaces it)"},
      {"zolt-qav remove arch.qav", 2, "zolt-qav: MEMBER is required"},
      {"zolt-qav remove arch.qav a.txt b.txt", 1, "zolt-qav: arch.qav has no member b.txt"},
      {"zolt-qav replace arch.qav a.txt", 2, "zolt-qav: FILE is required"},
      {"zolt-qav replace arch.qav b.txt c.txt", 1, "zolt-qav: arch.qav has no member b.txt"},
      {"zolt-qav replace arch.qav a.txt nothere.txt", 1, "zolt-qav: cannot open nothere.txt"},
      {"zolt-qav remove missing.qav a.txt", 1, "zolt-qav: cannot open missing.qav"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    // The message need only occur somewhere in the error text, so the table can leave out the
    // ending, such as the hint to see --help.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << ": " << r.err;
  }
  EXPECT_EQ(read_file("arch.qav"), before);
  EXPECT_FALSE(file_exists("missing.qav"));
  // Nothing is left behind: no new archive, no half-made one.
  int files = 0;
  // The walk does not descend, and sub is a folder, so neither it nor sub/C.TXT is counted.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 7);  // the five made above and what the tool printed
  EXPECT_EQ(read_file("a.txt"), std::vector<uint8_t>{'a'});
}

// Extract leaves a file that is there alone, and refuses before it writes any member;
// --force replaces it, and a link in the way is replaced rather than written through.
TEST(ZoltQav, ExtractRefusesToOverwriteUnlessForced) {
  ScratchDir dir;
  auto text = [](const std::string& name) {
    const std::vector<uint8_t> bytes = read_file(name);
    return std::string(bytes.begin(), bytes.end());
  };
  write_file("A.TXT", "new a");
  write_file("B.TXT", "new b");
  ASSERT_EQ(run("zolt-qav add arch.qav A.TXT B.TXT").status, 0);
  std::filesystem::create_directory("x");
  std::filesystem::current_path("x");
  write_file("B.TXT", "mine");
  write_file("elsewhere.txt", "keep me");
  // The target is relative to the link's own folder, so A.TXT stands for elsewhere.txt beside it.
  std::filesystem::create_symlink("elsewhere.txt", "A.TXT");
  // The link alone is enough to count as a file in the way, and the refusal names A.TXT because it
  // comes first in the archive. B.TXT is checked afterwards to see that nothing was written.
  ToolRun r = run("zolt-qav extract ../arch.qav");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zolt-qav: refusing to overwrite A.TXT: it is there already (--force replaces it)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(text("B.TXT"), "mine");
  r = run("zolt-qav extract --force ../arch.qav");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(text("B.TXT"), "new b");
  // Three checks tell replacing from writing through: A.TXT is an ordinary file now, it has the
  // member's bytes, and the file the link used to point to still has its own.
  EXPECT_FALSE(std::filesystem::is_symlink("A.TXT"));
  EXPECT_EQ(text("A.TXT"), "new a");
  EXPECT_EQ(text("elsewhere.txt"), "keep me");
}

// Every command changes the archive a link points to and keeps the link, as add always did.
TEST(ZoltQav, ALinkedArchiveIsChangedWhereItPoints) {
  ScratchDir dir;
  write_file("A.PCX", std::string(300, 'a'));
  write_file("B.PCX", std::string(200, 'b'));
  write_file("new.pcx", std::string(50, 'n'));
  std::filesystem::create_directory("real");
  ASSERT_EQ(run("zolt-qav add real/arch.qav A.PCX B.PCX").status, 0);
  std::filesystem::create_symlink("real/arch.qav", "link.qav");
  // The order matters, since each command works on what the last one left: A.PCX shrinks from 300
  // to 50 bytes, B.PCX goes, then B.PCX comes back behind A.PCX at 1412 + 50 = 1462.
  for (const std::string command :
       {"replace link.qav A.PCX new.pcx", "remove link.qav B.PCX", "add link.qav B.PCX"}) {
    SCOPED_TRACE(command);
    const ToolRun r = run("zolt-qav " + command);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink("link.qav"));
  }
  // Listing by the real path shows that the changes reached the target and not a new file under
  // the link's name.
  const ToolRun r = run("zolt-qav list real/arch.qav");
  EXPECT_EQ(r.out,
            "A.PCX                50 bytes at 1412\nB.PCX               200 bytes at 1462\n");
}

TEST(ZoltQav, RemoveAndReplaceRebuildTheArchive) {
  ScratchDir dir;
  write_file("A.PCX", std::string(300, 'a'));
  write_file("B.PCX", std::string(200, 'b'));
  write_file("C.PCX", "c");
  write_file("new_b.pcx", std::string(1000, 'B'));
  ASSERT_EQ(run("zolt-qav add arch.qav A.PCX B.PCX C.PCX").status, 0);
  // The member keeps its stored name B.PCX and its place between the others; only the bytes come
  // from new_b.pcx.
  ToolRun r = run("zolt-qav replace arch.qav b.pcx new_b.pcx");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "replaced B.PCX: 1000 bytes, was 200\n");
  // Members lie end to end after a rebuild: 1412 + 300 = 1712, and 1712 + 1000 = 2712.
  r = run("zolt-qav list arch.qav");
  EXPECT_EQ(r.out,
            "A.PCX               300 bytes at 1412\n"
            "B.PCX              1000 bytes at 1712\n"
            "C.PCX                 1 bytes at 2712\n");
  r = run("zolt-qav remove arch.qav a.pcx C.PCX");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "removed A.PCX\nremoved C.PCX\n");
  EXPECT_EQ(run("zolt-qav list arch.qav").out, "B.PCX              1000 bytes at 1412\n");
  // 1412 + 1000: the bytes of the removed members are gone from the file, not merely dropped from
  // the directory.
  EXPECT_EQ(read_file("arch.qav").size(), 2412u);
  std::filesystem::create_directory("out");
  std::filesystem::current_path("out");
  EXPECT_EQ(run("zolt-qav extract ../arch.qav").status, 0);
  EXPECT_EQ(read_file("B.PCX"), read_file("../new_b.pcx"));
}

// An archive the reader accepts with a member inside its directory area cannot grow where
// it lies: add rebuilds it, keeping that member.
TEST(ZoltQav, AddRebuildsAnArchiveThatCannotGrowInPlace) {
  ScratchDir dir;
  // Built by hand: a little-endian count of 1, then a single 22-byte entry whose name starts at
  // byte 4. Its offset field is at byte 18 and its size at byte 22, so the data begins at 26,
  // straight after the entry; resize fills the rest with zeros.
  std::vector<uint8_t> compact = {1, 0, 0, 0, 'a'};
  compact.resize(4 + 22);
  compact[18] = 26;
  compact[22] = 5;
  for (char c : std::string("hello")) compact.push_back(uint8_t(c));
  write_file("compact.qav", compact);
  write_file("b.txt", "bee");
  const ToolRun r = run("zolt-qav add compact.qav b.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  // The old member moves from 26 to 1412 to make room for the full directory, and the new one
  // follows its five bytes at 1417.
  EXPECT_NE(r.out.find("added b.txt: 3 bytes at 1417\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("zolt-qav list compact.qav").out,
            "a                     5 bytes at 1412\nb.txt                 3 bytes at 1417\n");
}

// A member whose bytes are cut off is shown as damaged; it stops a rebuild that would keep
// it, and can itself be taken out or replaced.
TEST(ZoltQav, ADamagedMemberIsShownAndCanBeMended) {
  ScratchDir dir;
  write_file("a.txt", "a");
  write_file("b.txt", std::string(100, 'b'));
  write_file("c.txt", "c");
  ASSERT_EQ(run("zolt-qav add arch.qav a.txt b.txt c.txt").status, 0);
  // The directory and a.txt stay whole, b.txt keeps 50 of its 100 bytes, and c.txt, which starts
  // at 1513, lies wholly past the new end at 1463.
  std::filesystem::resize_file("arch.qav", 1412 + 1 + 50);
  ToolRun r = run("zolt-qav list arch.qav");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("b.txt               100 bytes at 1413 (damaged: outside the file)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("c.txt                 1 bytes at 1513 (damaged"), std::string::npos);
  const auto before = read_file("arch.qav");
  // Taking out a.txt means copying the members that stay, and b.txt cannot be copied in full.
  r = run("zolt-qav remove arch.qav a.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("member b.txt is damaged"), std::string::npos) << r.err;
  write_file("x.txt", "x");
  r = run("zolt-qav add arch.qav x.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("member b.txt is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(read_file("arch.qav"), before);
  EXPECT_EQ(run("zolt-qav remove arch.qav c.txt").status, 1);         // b.txt is still in the way
  EXPECT_EQ(run("zolt-qav replace arch.qav B.TXT b.txt").status, 1);  // and c.txt
  // Both damaged members have to go in one command, as taking out either alone would still leave
  // the other to be copied.
  r = run("zolt-qav remove arch.qav b.txt c.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(run("zolt-qav list arch.qav").out, "a.txt                 1 bytes at 1412\n");
}

// A rebuild that cannot be written (here for the file size limit) leaves the old archive as
// it was and no new one beside it.
TEST(ZoltQav, AFailedRebuildKeepsTheOldArchive) {
  ScratchDir dir;
  write_file("a.txt", std::string(2000, 'a'));
  write_file("big.txt", std::string(6000, 'z'));
  ASSERT_EQ(run("zolt-qav add arch.qav a.txt").status, 0);
  const auto before = read_file("arch.qav");
  // The shell settings stand before the program on the same line and carry over to it. With the
  // signal ignored, a write past the limit returns an error instead of ending the tool. The new
  // archive needs 1412 + 6000 = 7412 bytes, while 4 blocks are at most 4096, whether a block is
  // 512 or 1024 bytes.
  const ToolRun r =
      run_tool("zolt-qav replace arch.qav a.txt big.txt", "trap '' XFSZ; ulimit -f 4;");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("arch.qav is unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(read_file("arch.qav"), before);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 5);  // a.txt, big.txt, arch.qav and what the tool printed
}

TEST(ZoltQav, ExtractWritesOnlyIntoTheCurrentFolder) {
  ScratchDir dir;
  // Anything the archive functions print while the file is made is captured and dropped, so it
  // stays out of the test's own output.
  testing::internal::CaptureStdout();
  // The archive is made through the library because the tool stores only the last part of a path
  // and so would not produce names like these. The calls work on one shared open archive, which
  // must be closed before the tool reads the file.
  ASSERT_EQ(archive_open("evil.qav", "w+b"), 0);
  ASSERT_EQ(archive_add_member("../x.txt", "x", 1), 0);
  ASSERT_EQ(archive_add_member("..\\y.txt", "y", 1), 0);
  archive_close();
  testing::internal::GetCapturedStdout();
  std::filesystem::create_directory("in");
  std::filesystem::current_path("in");
  const ToolRun r = run("zolt-qav extract ../evil.qav");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("refusing to extract ../x.txt"), std::string::npos) << r.err;
  // Seen from the folder "in", this is where the member would have landed had its name been
  // followed.
  EXPECT_FALSE(file_exists("../x.txt"));
}

// Writes a true-colour PNG with an alpha channel.
void write_rgba_png(const char* path, int w, int h, const std::vector<uint8_t>& rgba) {
  png_image image{};
  // libpng's simplified interface requires the version to be set and the rest of the structure to
  // start as zeros.
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng work it out from the width. A failed ASSERT returns from this
  // helper only; the calling test goes on.
  ASSERT_NE(png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr), 0);
}

TEST(ZoltPcx, IndexedPicturesKeepTheirIndices) {
  ScratchDir dir;
  std::vector<uint8_t> pixels(37 * 5);
  // 11 has no factor in common with 256, so the 185 pixels all get different indices and any index
  // that is moved shows up.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 11);
  uint8_t palette[768];
  // The components count down and wrap, and as 3 and 256 share no factor, all 256 entries are
  // different colours. No index can therefore be swapped for another of equal colour unnoticed.
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(255 - i % 256);
  ASSERT_TRUE(write_bytes("in.pcx", pcx_encode(pixels.data(), 37, 5, palette)));
  ToolRun r = run("zolt-pcx to-png in.pcx mid.png");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run("zolt-pcx from-png mid.png out.pcx");
  ASSERT_EQ(r.status, 0) << r.err;
  // Comparing whole files also covers the size, the palette and the way the rows are packed, so
  // the tool's writer has to produce the same bytes as pcx_encode.
  EXPECT_EQ(read_file("out.pcx"), read_file("in.pcx"));
}

TEST(ZoltPcx, TrueColourGoesToTheNearestSystemColour) {
  ScratchDir dir;
  uint8_t p[768];
  geo_system_palette_8bit(p);
  // entry, or -1 for a transparent pixel; colours given as the palette's own, or near them.
  const int entries[] = {3, 4, 6, 16, 100, 255, -1, 15, 7, 200};
  std::vector<uint8_t> rgba;
  for (int e : entries) {
    if (e < 0) {
      // The green given here must not matter: with alpha 0 the pixel becomes index 0 whatever its
      // colour.
      rgba.insert(rgba.end(), {10, 200, 30, 0});
    } else {
      const int nudge = e == 100 ? 1 : 0;  // one step off still lands on it
      rgba.insert(rgba.end(), {uint8_t(p[3 * e] + nudge), p[3 * e + 1], p[3 * e + 2], 255});
    }
  }
  write_rgba_png("colour.png", 10, 1, rgba);
  const ToolRun r = run("zolt-pcx from-png colour.png colour.pcx");
  ASSERT_EQ(r.status, 0) << r.err;
  uint8_t* out = nullptr;
  uint16_t w = 0, h = 0;
  ASSERT_EQ(load_pcx("colour.pcx", &out, &w, &h, nullptr, nullptr), 0);
  // A colour that several entries share takes the lowest of them, never the transparent
  // 0: opaque black is 15, the yellows are 7, and 255's grey is also entry 137.
  const std::vector<uint8_t> expected = {3, 4, 6, 16, 100, 137, 0, 15, 7, 200};
  // Only two of the ten differ from the entries they were made from: 255 becomes 137 and the
  // transparent pixel becomes 0.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10), expected);
  // The pixel buffer that load_pcx hands over belongs to the caller and goes back through
  // mem_free.
  mem_free(out);
}

TEST(ZoltPcx, Refusals) {
  ScratchDir dir;
  write_file("text.png", "not a png");
  // 900 bytes leave room for a PCX header of 128 and a palette block of 769, 897 together, so the
  // file is not refused for being short; its bits-per-pixel byte is the letter x, 120 and not 8.
  write_file("text.pcx", std::string(900, 'x'));
  const struct {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {"zolt-pcx", 2, "zolt-pcx: a command is required: to-png or from-png"},
      {"zolt-pcx to-png text.pcx", 2, "zolt-pcx: OUT is required (see zolt-pcx to-png --help)"},
      {"zolt-pcx to-png nothere.pcx x.png", 1, "zolt-pcx: nothere.pcx cannot be opened"},
      {"zolt-pcx to-png text.pcx x.png", 1, "zolt-pcx: text.pcx does not have 8 bits per pixel"},
      {"zolt-pcx from-png text.png x.pcx", 1, "zolt-pcx: text.png is not a readable PNG"},
      {"zolt-pcx from-png nothere.png x.pcx", 1, "zolt-pcx: cannot open nothere.png"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << ": " << r.err;
  }
  // Each case that names an output uses one of these two names, so their absence shows that no
  // refusal left a file behind.
  EXPECT_FALSE(file_exists("x.png"));
  EXPECT_FALSE(file_exists("x.pcx"));
}

}  // namespace
