/*
 * Checks the PCX loader's pixels, palette and result codes, for loose files and for members of an
 * archive. Pictures come from files an independent encoder wrote, from pcx_file, or from
 * hand-written codes that raw_picture wraps in a header and palette block. The load helper runs
 * load_pcx, copies what it returned and frees the buffer, so that tests compare plain values. The
 * archive tests put other members around a picture, so that a read straying beyond its own bytes
 * shows in the result.
 */
#include "gfx2d/pcx.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gfx2d/archive.h"
#include "gfx2d/bitmap.h"
#include "gfx2d/pcx_builder.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<int, 3>;

// The colours the fixture script gave ppmtopcx (tests/data/gfx2d/make_netpbm_fixtures.py).
Rgb bands(int x, int y) {
  // Sixteen steps each way, 0 to 15, times 17 to reach 255. At (100, 50) xb is 5 and yb is 4: red
  // 85, green 68, and blue (35 + 12) % 16 = 15, so 255.
  const int xb = x / 20, yb = y * 16 / 200;
  return {xb * 17, yb * 17, (xb * 7 + yb * 3) % 16 * 17};
}
Rgb small(int x, int y) {
  if (y % 4 == 0) return {200, 10, 10};
  return {(x * x + y * 3) % 5 * 60, (x + 2 * y) % 3 * 100, 0};
}

struct Loaded {
  int result = -1;
  Bytes pixels;
  int width = 0, height = 0, depth = 0;
  Bytes palette = Bytes(768, 0);
};

// The pixel buffer belongs to the caller, so it is copied and freed here. A refused file leaves
// the sizes 0 and the pixels empty, and the block count then shows that load_pcx kept no memory.
Loaded load(const char* name) {
  Loaded out;
  uint8_t* pixels = nullptr;
  uint16_t w = 0, h = 0;
  uint8_t depth = 0;
  const long blocks = mem_live_blocks();
  out.result = load_pcx(name, &pixels, &w, &h, &depth, out.palette.data());
  if (out.result == 0) {
    out.pixels.assign(pixels, pixels + size_t{w} * h);
    out.width = w;
    out.height = h;
    out.depth = depth;
    mem_free(pixels);
  }
  EXPECT_EQ(mem_live_blocks(), blocks) << name;  // nothing left behind either way
  return out;
}

Bytes pattern_pixels(int w, int h) {
  // Neighbours in a line differ by 7 modulo 190, so no runs form, and values stay below 192, so
  // pcx_encode_line writes one literal byte a pixel.
  Bytes p(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = uint8_t((x * 7 + y * 3) % 190);
  return p;
}

class Pcx : public testing::Test {
 protected:
  ScratchDir dir;
  // Runs even when an ASSERT ends a test early, so the next test doesn't look names up in an old
  // archive.
  void TearDown() override { archive_close(); }
};

TEST_F(Pcx, ReadsWhatAnIndependentEncoderWrote) {
  const struct {
    const char* file;
    int width, height;
    Rgb (*colour)(int, int);
  } cases[] = {
      {ZOLT_TEST_DATA "/gfx2d/netpbm_bands.pcx", 320, 200, bands},
      {ZOLT_TEST_DATA "/gfx2d/netpbm_small.pcx", 37, 23, small},
  };
  for (const auto& c : cases) {
    const Loaded p = load(c.file);
    ASSERT_EQ(p.result, 0) << c.file;
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.depth, 8);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Colours are compared through the palette, since an encoder may number them in any order.
        const int i = p.pixels[size_t(y) * c.width + x];
        const Rgb got{p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]};
        wrong += got != c.colour(x, y);
      }
    EXPECT_EQ(wrong, 0) << c.file;
  }
}

TEST_F(Pcx, HeaderChecks) {
  const Bytes pixels = pattern_pixels(320, 200);
  // A sound 320 x 200 picture under a changed header.
  const auto with = [&](auto change) {
    // Data and palette block are laid out before the header changes, so a refusal can only come
    // from the changed fields.
    PcxHeader h{320, 200};
    Bytes b = pcx_file(h, pixels);
    change(h);
    const Bytes header = pcx_header(h);
    std::copy(header.begin(), header.end(), b.begin());
    return b;
  };
  // A header, then zeros and the palette block: extra bytes after the header in all.
  const auto header_only = [](PcxHeader h, size_t extra) {
    Bytes b = pcx_header(h);
    // extra includes the 769-byte palette block and must be at least that: 4096 gives 3327 zeros
    // and the block, 769 the block alone.
    b.resize(b.size() + extra - 769, 0);
    const Bytes block = pcx_palette_block({});
    b.insert(b.end(), block.begin(), block.end());
    return b;
  };
  // Results: 2 header cut short, 3 depth, 4 manufacturer or version, 5 palette block, 6 size. The
  // size bound counts the bytes after the header, palette block included: 769 * 63 = 48447 is
  // exactly 63 x 769, so one line more is refused. The long lines hold just 65535 visible pixels,
  // within 4096 * 63 = 258048; their 65535 bytes a line break the bound.
  const struct {
    const char* what;
    Bytes bytes;
    int result, width, height;
  } cases[] = {
      {"320 x 200", with([](PcxHeader&) {}), 0, 320, 200},
      {"1 bit, 8 planes", with([](PcxHeader& h) {
         h.bits_per_pixel = 1;
         h.planes = 8;
       }),
       0, 320, 200},
      {"window off the origin", with([](PcxHeader& h) {
         // The header stores the last column, 1000 + 320 - 1 = 1319; last - first + 1 is still
         // 320.
         h.xmin = 1000;
         h.ymin = 7;
       }),
       0, 320, 200},
      {"4 bits", with([](PcxHeader& h) { h.bits_per_pixel = 4; }), 3, 0, 0},
      {"1 bit, 4 planes", with([](PcxHeader& h) {
         h.bits_per_pixel = 1;
         h.planes = 4;
       }),
       3, 0, 0},
      {"24 bits", with([](PcxHeader& h) { h.bits_per_pixel = 24; }), 3, 0, 0},
      {"manufacturer 11", with([](PcxHeader& h) { h.manufacturer = 11; }), 4, 0, 0},
      {"version 3", with([](PcxHeader& h) { h.version = 3; }), 4, 0, 0},
      {"depth before maker", with([](PcxHeader& h) {
         // With both fields wrong, 3 rather than 4 shows that depth is checked first.
         h.version = 3;
         h.bits_per_pixel = 4;
       }),
       3, 0, 0},
      {"palette marker 11", pcx_file(PcxHeader{320, 200}, pixels, {}, 11), 5, 0, 0},
      {"no room for a palette",
       [] {
         Bytes b = pcx_header(PcxHeader{4, 4});
         b.resize(128 + 600);
         return b;
       }(),
       5, 0, 0},
      {"header cut short",
       [] {
         Bytes b = pcx_header(PcxHeader{});
         b.resize(127);
         return b;
       }(),
       2, 0, 0},
      {"empty file", {}, 2, 0, 0},
      {"width 0", with([](PcxHeader& h) { h.width = 0; }), 6, 0, 0},
      {"height 0", with([](PcxHeader& h) { h.height = 0; }), 6, 0, 0},
      {"width wraps to 0", with([](PcxHeader& h) {
         // The last column, 1 + 65536 - 1, is stored in 16 bits as 0, and 0 - 1 + 1 makes the
         // width 0.
         h.xmin = 1;
         h.width = 65536;
       }),
       6, 0, 0},
      // Each encoded byte yields at most 63 pixels: these headers promise more.
      {"65535 x 65535 from 4 KB", header_only(PcxHeader{65535, 65535, 65535}, 4096), 6, 0, 0},
      {"long lines from 4 KB", header_only(PcxHeader{1, 65535, 65535}, 4096), 6, 0, 0},
      {"just within the bound", header_only(PcxHeader{63, 769}, 769), 0, 63, 769},
      {"just beyond the bound", header_only(PcxHeader{63, 770}, 769), 6, 0, 0},
  };
  for (const auto& c : cases) {
    std::string name = "case.pcx";
    write_file(name, c.bytes);
    const Loaded p = load(name.c_str());
    EXPECT_EQ(p.result, c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(p.width, c.width) << c.what;
      EXPECT_EQ(p.height, c.height) << c.what;
    }
  }
  EXPECT_EQ(load("missing.pcx").result, 1);
}

// One picture from raw encoded lines, with a zero palette block.
Bytes raw_picture(PcxHeader h, const Bytes& encoded) {
  // The codes go in untouched, so a case can hold ones pcx_encode_line doesn't write, such as
  // empty runs or runs past the end of a line.
  Bytes b = pcx_header(h);
  b.insert(b.end(), encoded.begin(), encoded.end());
  const Bytes block = pcx_palette_block({});
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

TEST_F(Pcx, ScanLineCodes) {
  const struct {
    const char* what;
    PcxHeader header;
    Bytes encoded, pixels;
  } cases[] = {
      {"runs, an empty run and a high literal",
       {7, 1},
       {0xC5, 0x07, 0xC0, 0x07, 0xBF, 0x01},
       {7, 7, 7, 7, 7, 191, 1}},
      {"a run overshooting its line is not carried over",
       {4, 2},
       {0xC6, 0x09, 1, 2, 3, 4},
       {9, 9, 9, 9, 1, 2, 3, 4}},
      {"the padding byte of every line is dropped",
       {5, 2, 6},
       {1, 2, 3, 4, 5, 99, 6, 7, 8, 9, 10, 98},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"lines shorter than the width end in black",
       {6, 2, 4},
       {0xC4, 5, 1, 2, 3, 4},
       {5, 5, 5, 5, 0, 0, 1, 2, 3, 4, 0, 0}},
      {"a run of 63 and the next line",
       {64, 2},
       {0xFF, 3, 4, 0xC0 | 63, 5, 6},
       [] {
         Bytes p(128, 0);
         // 0xFF is 192 + 63, the longest run; the literal after it fills column 63, and the second
         // line starts at index 64.
         std::fill(p.begin(), p.begin() + 63, 3);
         p[63] = 4;
         std::fill(p.begin() + 64, p.begin() + 127, 5);
         p[127] = 6;
         return p;
       }()},
      // Encoding 0 stores one byte a pixel, run markers and all.
      {"plain bytes, the padding dropped",
       {.width = 5, .height = 2, .bytes_per_line = 6, .encoding = 0},
       {0xC5, 0x07, 0xFF, 0xC0, 0xC0, 99, 1, 2, 3, 4, 5, 98},
       {197, 7, 255, 192, 192, 1, 2, 3, 4, 5}},
      {"plain lines shorter than the width end in black",
       {.width = 6, .height = 2, .bytes_per_line = 4, .encoding = 0},
       {200, 201, 202, 203, 1, 2, 3, 4},
       {200, 201, 202, 203, 0, 0, 1, 2, 3, 4, 0, 0}},
      {"any other encoding is run-length code", {.width = 3, .encoding = 2}, {0xC3, 9}, {9, 9, 9}},
  };
  for (const auto& c : cases) {
    write_file("rle.pcx", raw_picture(c.header, c.encoded));
    const Loaded p = load("rle.pcx");
    ASSERT_EQ(p.result, 0) << c.what;
    EXPECT_EQ(p.pixels, c.pixels) << c.what;
  }
}

TEST_F(Pcx, UncompressedPictureLoadsAsStored) {
  PcxHeader h{.width = 37, .height = 23, .bytes_per_line = 38, .encoding = 0};
  Bytes pixels(37 * 23);
  // 97 is odd, so 256 pixels in a row take each byte value once, run markers included.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 97);  // every value
  Bytes palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i / 3);
  // The padding, 0xC1, would count as a run of one if these lines were run-length decoded.
  write_file("plain.pcx", pcx_file(h, pixels, palette, 12, 0xC1));
  const Loaded p = load("plain.pcx");
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.width, 37);
  EXPECT_EQ(p.height, 23);
  EXPECT_EQ(p.pixels, pixels);
  EXPECT_EQ(p.palette, palette);
}

TEST_F(Pcx, TruncatedPictureEndsInColour255) {
  // The data of the first 50 lines only; the decoder reads on through the palette block
  // (a 12 and 768 zeros) and then, past the end of the file, runs of 255.
  const Bytes pixels = pattern_pixels(320, 200);
  PcxHeader h{320, 200};
  Bytes file = pcx_header(h);
  // One byte a pixel makes 16000 bytes, 16769 with the palette block: enough for the bound of 63
  // pixels a byte to let the picture through.
  for (int y = 0; y < 50; ++y) pcx_encode_line(file, pixels.data() + 320 * y, 320);
  const Bytes block = pcx_palette_block({});
  file.insert(file.end(), block.begin(), block.end());
  for (const bool member : {false, true}) {
    SCOPED_TRACE(member ? "archive member" : "loose file");
    const char* name = "cut.pcx";
    if (member) {
      testing::internal::CaptureStdout();
      ASSERT_EQ(archive_open("cut.qav", "w+b"), 0);
      ASSERT_EQ(archive_add_member("CUT.PCX", file.data(), int32_t(file.size())), 0);
      // Bytes after the member are another member's, never the picture's.
      ASSERT_EQ(archive_add_member("NEXT", "\x01\x02\x03", 3), 0);
      testing::internal::GetCapturedStdout();
      // The loose file of the first pass must go, or the load could find it instead of the member.
      std::remove(name);
    } else {
      write_file(name, file);
    }
    const Loaded p = load(name);
    ASSERT_EQ(p.result, 0);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 320 * 50, p.pixels.begin()));
    EXPECT_EQ(p.pixels[320 * 50], 12);
    EXPECT_EQ(std::count(p.pixels.begin() + 320 * 50 + 1, p.pixels.begin() + 320 * 52 + 129, 0),
              319 + 320 + 129);
    EXPECT_TRUE(std::all_of(p.pixels.begin() + 320 * 52 + 129, p.pixels.end(),
                            [](uint8_t v) { return v == 255; }));
  }
}

TEST_F(Pcx, SamePictureLooseAndFromTheArchive) {
  const Bytes file = read_file(ZOLT_TEST_DATA "/gfx2d/netpbm_small.pcx");
  write_file("loose.pcx", file);
  testing::internal::CaptureStdout();
  ASSERT_EQ(archive_open("pics.qav", "w+b"), 0);
  // The neighbours start with 12, the palette marker, so a check made at their bytes could wrongly
  // succeed.
  ASSERT_EQ(archive_add_member("FIRST.BIN", "\x0c\x0c\x0c\x0c", 4), 0);
  ASSERT_EQ(archive_add_member("PIC.PCX", file.data(), int32_t(file.size())), 0);
  ASSERT_EQ(archive_add_member("LAST.BIN", "\x0c\xff\xff", 3), 0);
  testing::internal::GetCapturedStdout();
  const Loaded loose = load("loose.pcx");
  const Loaded member = load("pic.pcx");
  ASSERT_EQ(loose.result, 0);
  ASSERT_EQ(member.result, 0);
  EXPECT_EQ(member.width, loose.width);
  EXPECT_EQ(member.height, loose.height);
  EXPECT_EQ(member.pixels, loose.pixels);
  EXPECT_EQ(member.palette, loose.palette);
  // The palette check looks at the member's own last 769 bytes.
  Bytes marked = file;
  marked[marked.size() - 769] = 11;
  testing::internal::CaptureStdout();
  ASSERT_EQ(archive_add_member("BAD.PCX", marked.data(), int32_t(marked.size())), 0);
  // This member ends in a sound palette block, which must not stand in for the damaged one before
  // it.
  ASSERT_EQ(archive_add_member("AFTER.BIN", file.data(), int32_t(file.size())), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(load("bad.pcx").result, 5);
}

TEST_F(Pcx, ShortMembersAreRefusedAsShortFilesAre) {
  // A member's stream runs on into the archive: a header or palette block read past the
  // member's own bytes would come from its neighbours, here a block of palette markers.
  const Bytes file = read_file(ZOLT_TEST_DATA "/gfx2d/netpbm_small.pcx");
  const Bytes markers(2 * PCX_PALETTE_BLOCK_BYTES, PCX_PALETTE_MARKER);
  // 100 bytes are fewer than the 128 of a header; 300 leave 172 after it, fewer than the 769 of a
  // palette block.
  const struct {
    const char* name;
    size_t size;
    int result;
  } cases[] = {{"EMPTY.PCX", 0, 2}, {"HEADER.PCX", 100, 2}, {"NOPAL.PCX", 300, 5}};
  testing::internal::CaptureStdout();
  ASSERT_EQ(archive_open("short.qav", "w+b"), 0);
  for (const auto& c : cases) {
    // Markers go in before each short picture and so also follow the previous one; TAIL.BIN
    // follows the last.
    ASSERT_EQ(archive_add_member("MARKERS.BIN", markers.data(), int32_t(markers.size())), 0);
    ASSERT_EQ(archive_add_member(c.name, file.data(), int32_t(c.size)), 0);
  }
  ASSERT_EQ(archive_add_member("TAIL.BIN", markers.data(), int32_t(markers.size())), 0);
  testing::internal::GetCapturedStdout();
  for (const auto& c : cases) {
    write_file("loose.pcx", Bytes(file.begin(), file.begin() + long(c.size)));
    EXPECT_EQ(load("loose.pcx").result, c.result) << c.name;
    EXPECT_EQ(load(c.name).result, c.result) << c.name;
  }
}

TEST_F(Pcx, OutValuesAreOptional) {
  write_file("p.pcx", pcx_file(PcxHeader{8, 3}, pattern_pixels(8, 3)));
  const long blocks = mem_live_blocks();
  uint16_t w = 0;
  EXPECT_EQ(load_pcx("p.pcx", nullptr, &w, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(w, 8);
  // The caller got no pixel pointer to free, so the loader must not leave a buffer behind.
  EXPECT_EQ(mem_live_blocks(), blocks);
}

TEST_F(Pcx, LoadPicture) {
  write_file("p.pcx", pcx_file(PcxHeader{9, 4}, pattern_pixels(9, 4)));
  const long blocks = mem_live_blocks();
  Bitmap b;
  ASSERT_EQ(load_picture("p.pcx", b, nullptr), 0);
  EXPECT_EQ(b.width, 9);
  EXPECT_EQ(b.height, 4);
  EXPECT_EQ(b.bits_per_pixel, 8);
  // The last pixel, 3 * 9 + 8 = 35, reached through the row table.
  EXPECT_EQ(b.rows[3][8], pattern_pixels(9, 4)[35]);
  bitmap_free(&b);
  EXPECT_EQ(load_picture("none.pcx", b, nullptr), -1);
  mem_fail_at(1);  // the pixel buffer
  EXPECT_EQ(load_picture("p.pcx", b, nullptr), -1);
  mem_fail_at(2);  // the row table: the decoded buffer goes with it
  // -2 tells a picture that was decoded but got no row table from one that could not be loaded at
  // all, which gives -1.
  EXPECT_EQ(load_picture("p.pcx", b, nullptr), -2);
  mem_fail_at(0);
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(mem_live_blocks(), blocks);
}

}  // namespace
