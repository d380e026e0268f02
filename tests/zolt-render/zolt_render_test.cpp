// zolt-render as a user runs it: usage and loader errors, the PNG it writes (indices and
// palette), the frame-rate line of --frames and the thumbnails of --size.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../render/object_files.h"
#include "platform/crc32.h"
#include "support/gif_read.h"
#include "support/png_read.h"
#include "support/scratch_dir.h"

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

// Each case runs the tool in a scratch folder of its own, where the files it writes land.
ToolRun run(const std::string& args) {
  const std::string out = "stdout.txt", err = "stderr.txt";
  const std::string command =
      std::string(ZOLT_BINARY_DIR) + "/bin/zolt-render " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  auto slurp = [](const char* path) {
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out.c_str()), slurp(err.c_str())};
}

using Picture = IndexedPng;

TEST(ZoltRender, RefusesBadArgumentsAndFilesWithStatusOne) {
  ScratchDir scratch;
  const std::string torus = "TORUS.GEO", not_geo = "NOTGEO.GEO", empty_obj = "empty.obj";
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  ASSERT_TRUE(write_text_file(empty_obj.c_str(), ""));
  ASSERT_TRUE(write_text_file(not_geo.c_str(), "3DG2 3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0"));
  const struct {
    std::string args, message;
  } cases[] = {
      {"", "usage: zolt-render OBJECT OUT.png"},
      {torus, "usage:"},
      {torus + " out.png --shading flat", "usage:"},
      {torus + " out.png --yaw", "usage:"},
      {torus + " out.png --frames 0", "usage:"},
      {torus + " out.png --pitch 1x", "usage:"},
      {torus + " out.png --size 0", "usage:"},
      {torus + " out.png --size 5000", "usage:"},
      {torus + " out.png --size big", "usage:"},
      {empty_obj + " out.png", "Cannot read \"" + empty_obj + "\": empty file"},
      {torus + " out.png --threads 0", "usage:"},
      {torus + " out.png --threads 65", "usage:"},
      {"MISSING.GEO out.png", "Cannot open \"MISSING.GEO\"."},
      {not_geo + " out.png", "\"" + not_geo + "\" is not a GEO file type !!"},
      {torus + " no/such/folder/out.png", "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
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

TEST(ZoltRender, ReportsTheRateOfTurningFrames) {
  ScratchDir scratch;
  const std::string ball = "BALL.GEM", png = "ball.png";
  ASSERT_TRUE(write_text_file(ball.c_str(), ball_gem(12, 16)));
  const ToolRun r = run(ball + " " + png + " --frames 5 --shading phong --distance 3000");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("5 frames in ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" frames/sec\n"), std::string::npos) << r.out;
  Picture p;
  ASSERT_TRUE(read_png(png, p));
  EXPECT_EQ(p.palette[200].red, 255);  // the red ramp of GEM objects: (63, 6, 6)
  EXPECT_EQ(p.palette[200].green, 24);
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

// The thumbnailer's pictures: N pixels wide in the window's 4:3 shape, RGB, for object files
// and imported models alike; an imported model is framed, so its edges are background.
TEST(ZoltRender, ThumbnailsFitTheSizeAsTheWindowShowsThePicture) {
  ScratchDir scratch;
  const std::string torus = "torus.geo";  // a GEO file as the viewer lists it, in any case
  ASSERT_TRUE(write_text_file(torus.c_str(), torus_geo(24, 12)));
  const std::string cube = ZOLT_TEST_DATA "/import/cube.obj";
  const struct {
    std::string object;
    int size;
    bool framed;
  } cases[] = {{torus, 128, false}, {cube, 128, true}, {cube, 256, true}, {cube, 1024, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object + " " + std::to_string(c.size));
    const std::string png = "thumb.png";
    const ToolRun r = run("--size " + std::to_string(c.size) + " " + c.object + " " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    EXPECT_EQ(image.width, static_cast<png_uint_32>(c.size));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(c.size * 3 / 4));
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    long lit = 0, lit_edges = 0;
    for (png_uint_32 y = 0; y < image.height; ++y) {
      for (png_uint_32 x = 0; x < image.width; ++x) {
        const uint8_t* p = rgb.data() + 3 * (y * image.width + x);
        const bool on = p[0] + p[1] + p[2] > 0;
        lit += on;
        lit_edges += on && (x == 0 || y == 0 || x + 1 == image.width || y + 1 == image.height);
      }
    }
    EXPECT_GT(lit, static_cast<long>(image.width * image.height / 10));
    if (c.framed) {
      EXPECT_EQ(lit_edges, 0);
    }
  }
}

}  // namespace
