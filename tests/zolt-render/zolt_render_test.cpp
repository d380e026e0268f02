// zolt-render as a user runs it: refused command lines and loader errors, the PNG it writes
// (indices and palette), ZOLT_THREADS, numbered pictures, GIFs of any size, JPEGs and the
// thumbnails of --size.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "../render/object_files.h"
#include "platform/crc32.h"
#include "support/gif_read.h"
#include "support/png_read.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace {

// Each case runs the tool in a scratch folder of its own, where the files it writes land;
// env is put before the command (variables for the tool).
ToolRun run(const std::string& args, const std::string& env = "") {
  return run_tool("zolt-render " + args, env);
}

using Picture = IndexedPng;

// The torus's frame at yaw 30 and pitch 40, drawn into frame.png, which the other
// pictures of that view are compared with.
Picture torus_frame() {
  const std::string torus = "TORUS.GEO";
  EXPECT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  EXPECT_EQ(run(torus + " frame.png --yaw 30 --pitch 40").status, 0);
  Picture frame;
  EXPECT_TRUE(read_png("frame.png", frame));
  return frame;
}

// A command line the tool cannot take stops it with status 2 and one line naming what was
// wrong, before anything is read or written; a file it cannot read or write gives status 1.
TEST(ZoltRender, RefusesBadCommandLinesWithTwoAndBadFilesWithOne) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO", not_geo = "NOTGEO.GEO", empty_obj = "empty.obj";
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  ASSERT_TRUE(write_text_file(empty_obj.c_str(), ""));
  ASSERT_TRUE(write_text_file(not_geo.c_str(), "3DG2 3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0"));
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"", 2, "zolt-render: OBJECT is required (see zolt-render --help)\n"},
      {torus, 2, "zolt-render: OUT is required (see zolt-render --help)\n"},
      {torus + " out.png --shading flat", 2,
       "zolt-render: --shading: expected lambert, gouraud or phong, got \"flat\"\n"},
      {torus + " out.png --yaw", 2, "zolt-render: --yaw needs a value (see zolt-render --help)\n"},
      {torus + " out.png --frames 0", 2,
       "zolt-render: --frames: expected a whole number from 1 to 100000000, got \"0\"\n"},
      {torus + " out.png --pitch 1x", 2, "zolt-render: --pitch: expected a number, got \"1x\"\n"},
      {torus + " out.png --size 0", 2,
       "zolt-render: --size: expected a whole number from 1 to 4096, got \"0\"\n"},
      {torus + " out.png --size 5000", 2, "--size: expected a whole number from 1 to 4096"},
      {torus + " out.png --size big", 2, "--size: expected a whole number from 1 to 4096"},
      {torus + " out.png --threads 0", 2, "--threads: expected a whole number from 1 to 64"},
      {torus + " out.png --threads 65", 2, "--threads: expected a whole number from 1 to 64"},
      {torus + " out.png --bogus", 2,
       "zolt-render: unknown option --bogus (see zolt-render --help)"},
      {torus + " out.png extra", 2, "zolt-render: unexpected argument extra"},
      {torus + " out.bmp", 2,
       "zolt-render: OUT: expected a name ending in .png, .jpg, .jpeg or .gif, got \"out.bmp\"\n"},
      {torus + " out.png --frames 10", 2,
       "zolt-render: --frames 10 draws 10 pictures: expected OUT with a frame number"},
      {torus + " out%d.gif --frames 10", 2, "a GIF holds every frame"},
      {empty_obj + " out.png", 1, "Cannot read \"" + empty_obj + "\": empty file"},
      {"MISSING.GEO out.png", 1, "Cannot open \"MISSING.GEO\"."},
      {not_geo + " out.png", 1, "\"" + not_geo + "\" is not a GEO file type !!"},
      {torus + " no/such/folder/out.png", 1, "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(file_exists("out.png") || file_exists("out.bmp"));
    }
  }
}

// ZOLT_THREADS as the viewer reads it: the same picture with any number, a bad value refused
// with its line and status 1, and --threads winning over it.
TEST(ZoltRender, ReadsZoltThreadsAsTheViewerDoes) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO";
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  ASSERT_EQ(run(torus + " one.png", "ZOLT_THREADS=1").status, 0);
  ASSERT_EQ(run(torus + " six.png", "ZOLT_THREADS=6").status, 0);
  IndexedPng one, six;
  ASSERT_TRUE(read_png("one.png", one));
  ASSERT_TRUE(read_png("six.png", six));
  EXPECT_EQ(one.indices, six.indices);
  const ToolRun bad = run(torus + " bad.png", "ZOLT_THREADS=lots");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "ZOLT_THREADS: expected a whole number from 1 to 64, got \"lots\"\n");
  EXPECT_FALSE(file_exists("bad.png"));
  EXPECT_EQ(run(torus + " option.png --threads 2", "ZOLT_THREADS=lots").status, 0);
}

TEST(ZoltRender, WritesTheFrameWithTheDisplayPalette) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO", png = "torus.png";
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  const ToolRun r = run(torus + " " + png + " --yaw 30 --pitch 40 --shading lambert");
  ASSERT_EQ(r.status, 0) << r.err;
  Picture p;
  ASSERT_TRUE(read_png(png, p));
  // The same picture with any number of threads.
  const ToolRun threaded = run(torus + " threads.png --yaw 30 --pitch 40 --threads 5");
  ASSERT_EQ(threaded.status, 0) << threaded.err;
  Picture q;
  ASSERT_TRUE(read_png("threads.png", q));
  EXPECT_EQ(q.indices, p.indices);
  EXPECT_EQ(p.width, 320u);
  EXPECT_EQ(p.height, 200u);
  EXPECT_EQ(p.colour_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(p.palette.size(), 256u);
  // The same frame as the golden one of the renderer's tests.
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", crc32_compute(p.indices.data(), p.indices.size()));
  EXPECT_STREQ(crc, "45512c20");
  // Entry 4 is an interface colour (5, 34, 52), entry 128 the first level of ramp 8 (30, 30, 30),
  // each 6-bit component widened as the display does.
  EXPECT_EQ(p.palette[4].red, 20);
  EXPECT_EQ(p.palette[4].green, 138);
  EXPECT_EQ(p.palette[4].blue, 211);
  EXPECT_EQ(p.palette[128].red, 121);
}

// --frames N with a frame number in the name: N pictures, each the frame of its turn.
TEST(ZoltRender, NumberedPicturesTurnThreeDegreesEachAndReportTheRate) {
  ScratchDir scratch;
  const std::string ball = "BALL.GEM";
  ASSERT_TRUE(write_text_file(ball.c_str(), ball_gem(12, 16)));
  const std::string view = " --shading phong --distance 3000";
  const ToolRun r = run(ball + " ball%02d.png --frames 5" + view);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("5 frames in ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" frames/sec\n"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists("ball05.png"));
  for (int f : {0, 4}) {
    SCOPED_TRACE(f);
    Picture numbered, single;
    ASSERT_TRUE(read_png(f ? "ball04.png" : "ball00.png", numbered));
    ASSERT_EQ(run(ball + " single.png --yaw " + std::to_string(3 * f) + view).status, 0);
    ASSERT_TRUE(read_png("single.png", single));
    EXPECT_EQ(numbered.indices, single.indices);
    EXPECT_EQ(numbered.palette[200].red, 255);  // the red ramp of GEM objects: (63, 6, 6)
    EXPECT_EQ(numbered.palette[200].green, 24);
  }
}

TEST(ZoltRender, WritesATurntableGif) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO", gif_path = "turn.gif", png = "last.png";
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  const ToolRun r = run(torus + " " + gif_path + " --yaw 30 --pitch 40 --frames 4");
  ASSERT_EQ(r.status, 0) << r.err;
  GifRead gif;
  ASSERT_TRUE(read_gif(gif_path, gif));
  ASSERT_EQ(gif.frames.size(), 4u);
  EXPECT_EQ(gif.width, 320);
  for (const GifFrameRead& f : gif.frames) EXPECT_EQ(f.delay_cs, 2);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x",
                crc32_compute(gif.frames[0].indices.data(), gif.frames[0].indices.size()));
  EXPECT_STREQ(crc, "45512c20") << "the first frame is the PNG's";
  ASSERT_EQ(run(torus + " " + png + " --yaw 39 --pitch 40").status, 0);  // three turns on
  Picture p;
  ASSERT_TRUE(read_png(png, p));
  EXPECT_EQ(gif.frames[3].indices, p.indices);
}

// --size with a GIF: N pixels wide in the picture's own shape, each pixel the nearest one of
// the frame (whole repeats at 640).
TEST(ZoltRender, ASizedGifIsTheFrameEnlarged) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO";
  const Picture frame = torus_frame();
  ASSERT_EQ(frame.indices.size(), 64000u);
  const struct { int size, height; } cases[] = {{640, 400}, {500, 313}, {100, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const ToolRun r = run(torus + " big.gif --yaw 30 --pitch 40 --size " + std::to_string(c.size));
    ASSERT_EQ(r.status, 0) << r.err;
    GifRead gif;
    ASSERT_TRUE(read_gif("big.gif", gif));
    ASSERT_EQ(gif.frames.size(), 1u);
    ASSERT_EQ(gif.width, c.size);
    ASSERT_EQ(gif.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.size; ++x) {
        ASSERT_EQ(gif.frames[0].indices[static_cast<size_t>(y) * c.size + x],
                  frame.indices[static_cast<size_t>(y * 200 / c.height) * 320 + x * 320 / c.size])
            << x << "," << y;
      }
    }
  }
}

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 3 bytes a pixel
};

bool read_jpeg(const std::string& path, Rgb& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);  // a damaged file ends the test program: enough here
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

// A .jpg or .jpeg name gets a JPEG: the frame's colours (within what JPEG keeps), and with
// --size the square thumbnail over black.
TEST(ZoltRender, JpegNamesGetJpegs) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO";
  const Picture frame = torus_frame();
  ASSERT_EQ(frame.indices.size(), 64000u);
  ASSERT_EQ(run(torus + " frame.JPG --yaw 30 --pitch 40").status, 0);
  const std::vector<uint8_t> bytes = read_file("frame.JPG");
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  Rgb jpeg;
  ASSERT_TRUE(read_jpeg("frame.JPG", jpeg));
  ASSERT_EQ(jpeg.width, 320);
  ASSERT_EQ(jpeg.height, 200);
  double error = 0;
  for (size_t i = 0; i < frame.indices.size(); ++i) {
    const png_color& c = frame.palette[frame.indices[i]];
    error += std::abs(jpeg.pixels[3 * i] - c.red) + std::abs(jpeg.pixels[3 * i + 1] - c.green) +
             std::abs(jpeg.pixels[3 * i + 2] - c.blue);
  }
  EXPECT_LT(error / (3.0 * frame.indices.size()), 4.0);
  ASSERT_EQ(run("--size 96 " + torus + " thumb.jpeg").status, 0);
  ASSERT_TRUE(read_jpeg("thumb.jpeg", jpeg));
  EXPECT_EQ(jpeg.width, 96);
  EXPECT_EQ(jpeg.height, 96);
  EXPECT_LT(jpeg.pixels[0] + jpeg.pixels[1] + jpeg.pixels[2], 12);  // a black corner
}

struct Rgba {
  png_uint_32 width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t alpha(png_uint_32 x, png_uint_32 y) const { return pixels[4 * (y * width + x) + 3]; }
};

bool read_rgba(const std::string& path, Rgba& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

// The thumbnailer's pictures: N pixels square, the object cropped to its own extent, scaled
// to reach two opposite sides of the square and centred between the others, on a
// transparent background; for object files and imported models alike.
TEST(ZoltRender, ThumbnailsAreCroppedCentredAndTransparent) {
  ScratchDir scratch;
  const std::string torus = "torus.geo";  // a GEO file as the viewer lists it, in any case
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  const std::string cube = ZOLT_TEST_DATA "/import/cube.obj";
  const struct {
    std::string object;
    int size;
  } cases[] = {{torus, 128}, {cube + " --yaw 30 --pitch 20", 128}, {cube, 256}, {torus, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object + " " + std::to_string(c.size));
    const ToolRun r = run("--size " + std::to_string(c.size) + " " + c.object + " thumb.png");
    ASSERT_EQ(r.status, 0) << r.err;
    Rgba t;
    ASSERT_TRUE(read_rgba("thumb.png", t));
    ASSERT_EQ(t.width, static_cast<png_uint_32>(c.size));
    ASSERT_EQ(t.height, static_cast<png_uint_32>(c.size));
    png_uint_32 x0 = t.width, y0 = t.height, x1 = 0, y1 = 0;
    long opaque = 0;
    for (png_uint_32 y = 0; y < t.height; ++y) {
      for (png_uint_32 x = 0; x < t.width; ++x) {
        if (!t.alpha(x, y)) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        opaque += t.alpha(x, y) == 255;
      }
    }
    EXPECT_EQ(t.alpha(0, 0), 0);  // the background is transparent
    EXPECT_GT(opaque, static_cast<long>(t.width * t.height / 10));
    const bool wide = x0 == 0 && x1 + 1 == t.width;
    const bool tall = y0 == 0 && y1 + 1 == t.height;
    EXPECT_TRUE(wide || tall) << x0 << ".." << x1 << " x " << y0 << ".." << y1;
    EXPECT_LE(std::abs(static_cast<int>(x0) - static_cast<int>(t.width - 1 - x1)), 1);
    EXPECT_LE(std::abs(static_cast<int>(y0) - static_cast<int>(t.height - 1 - y1)), 1);
  }
}

}  // namespace
