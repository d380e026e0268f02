// A model's textures: every common picture format, names found in any letter case inside the
// model's folder tree and never outside it, one decode per picture however many materials name
// it, and the texels of one model bounded.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "import/import.h"
#include "model/loader.h"
#include "support/import_run.h"
#include "support/scratch_dir.h"

namespace {

const std::string DATA = ZOLT_TEST_DATA "/import/";

// GEO colours of pure colours, as the display shows the ramps turned to the light.
constexpr int RED = 12, GREEN = 10, BLUE = 1, WHITE = 8;

struct Rgb {
  uint8_t r, g, b;
};

// The compass picture, 16 x 16: red top left, green top right, blue bottom left, white bottom
// right; row 0 is the top.
Rgb compass(int x, int y) {
  if (y < 8) return x < 8 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
  return x < 8 ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
}

void put16le(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char(v >> 8 & 0xFF);
}
void put32le(std::string& s, unsigned v) {
  put16le(s, v & 0xFFFF);
  put16le(s, v >> 16);
}
void put16be(std::string& s, unsigned v) {
  s += char(v >> 8 & 0xFF);
  s += char(v & 0xFF);
}
void put32be(std::string& s, unsigned v) {
  put16be(s, v >> 16);
  put16be(s, v & 0xFFFF);
}

// Uncompressed true-colour TGA, top row first.
std::string compass_tga() {
  std::string s = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16le(s, 16);
  put16le(s, 16);
  s += char(24);
  s += char(0x20);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      s += {char(compass(x, y).b), char(compass(x, y).g), char(compass(x, y).r)};
  return s;
}

// A 24-bit BMP, bottom row first.
std::string compass_bmp() {
  std::string s = "BM";
  put32le(s, 14 + 40 + 16 * 16 * 3);
  put32le(s, 0);
  put32le(s, 14 + 40);
  put32le(s, 40);
  put32le(s, 16);
  put32le(s, 16);
  put16le(s, 1);
  put16le(s, 24);
  for (int i = 0; i < 6; ++i) put32le(s, 0);
  for (int y = 15; y >= 0; --y)
    for (int x = 0; x < 16; ++x)
      s += {char(compass(x, y).b), char(compass(x, y).g), char(compass(x, y).r)};
  return s;
}

// A Photoshop file of three 8-bit channels, uncompressed, each channel's plane in turn.
std::string compass_psd() {
  std::string s = "8BPS";
  put16be(s, 1);
  s.append(6, '\0');
  put16be(s, 3);
  put32be(s, 16);
  put32be(s, 16);
  put16be(s, 8);
  put16be(s, 3);
  for (int i = 0; i < 3; ++i) put32be(s, 0);  // colour mode data, resources, layers
  put16be(s, 0);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const Rgb t = compass(x, y);
        s += char(c == 0 ? t.r : c == 1 ? t.g : t.b);
      }
  return s;
}

std::string compass_pnm() {
  std::string s = "P6\n16 16\n255\n";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      s += {char(compass(x, y).r), char(compass(x, y).g), char(compass(x, y).b)};
  return s;
}

// Radiance HDR, flat (not run-length) RGBE texels: full intensity is mantissa 128, exponent 129.
std::string compass_hdr() {
  std::string s = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16 +X 16\n";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const Rgb t = compass(x, y);
      s += {char(t.r ? 128 : 0), char(t.g ? 128 : 0), char(t.b ? 128 : 0), char(129)};
    }
  return s;
}

// A GIF of four palette colours, written with giflib.
std::string compass_gif() {
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  int error = 0;
  GifFileType* gif = EGifOpenFileName("made.gif", false, &error);
  if (gif == nullptr) return "";
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, 16, 16, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, 16, 16, false, nullptr);
  for (int y = 0; y < 16; ++y) {
    GifPixelType row[16];
    for (int x = 0; x < 16; ++x)
      row[x] = static_cast<GifPixelType>((y < 8 ? 0 : 2) + (x < 8 ? 0 : 1));
    EGifPutLine(gif, row, 16);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  const std::vector<uint8_t> bytes = read_file("made.gif");
  return {bytes.begin(), bytes.end()};
}

// The square of compass.obj shows the picture upright in its four colours.
void expect_compass(const std::string& model, const std::string& what) {
  Imported m;
  import(m, model);
  ASSERT_EQ(m.result, LOAD_OK) << what << ": " << load_error_detail();
  EXPECT_EQ(m.report.textures_unread, 0) << what;
  ASSERT_GT(m.mesh.polygons.count, 0) << what;
  for (int64_t p = 0; p < m.mesh.polygons.count; ++p) {
    const Vec3d c = centre(m.mesh, m.mesh.polygons[p]);
    const int expected = c.y > 0 ? (c.x < 0 ? RED : GREEN) : (c.x < 0 ? BLUE : WHITE);
    EXPECT_EQ(m.mesh.polygons[p].colour, expected) << what << " at " << c.x << ", " << c.y;
  }
}

// compass.obj, its material naming `picture`.
void write_compass_model(const std::string& folder, const std::string& picture) {
  const std::vector<uint8_t> obj = read_file(DATA + "compass.obj");
  write_file(folder + "compass.obj", obj);
  write_file(folder + "compass.mtl", "newmtl compass\nKd 1 0 0\nmap_Kd " + picture + "\n");
}

std::string compass_png() {
  const std::vector<uint8_t> png = read_file(DATA + "compass.png");
  return {png.begin(), png.end()};
}

TEST(ImportTextures, EveryCommonFormatShows) {
  ScratchDir scratch;
  struct Case {
    const char* file;
    std::string (*picture)();
  } cases[] = {{"compass.png", compass_png}, {"compass.tga", compass_tga},
               {"compass.bmp", compass_bmp}, {"compass.psd", compass_psd},
               {"compass.gif", compass_gif}, {"compass.hdr", compass_hdr},
               {"compass.ppm", compass_pnm}};
  for (const Case& c : cases) {
    write_file(c.file, c.picture());
    write_compass_model("", c.file);
    expect_compass("compass.obj", c.file);
  }
}

// A model made where letter case does not count names its pictures in any case, and with
// either slash.
TEST(ImportTextures, NamesAreFoundInAnyLetterCase) {
  ScratchDir scratch;
  std::filesystem::create_directories("model/Skins");
  write_file("model/test.png", compass_png());
  write_file("model/Skins/Hull.tga", compass_tga());
  for (const char* name : {"TEST.PNG", "Test.png", "skins\\HULL.TGA", "SKINS/hull.tga"}) {
    write_compass_model("model/", name);
    expect_compass("model/compass.obj", name);
  }
}

// Pictures named outside the model's folder tree are not read: the material's colour shows,
// and standard error says why.
TEST(ImportTextures, PicturesOutsideTheModelsFolderAreNotRead) {
  ScratchDir scratch;
  std::filesystem::create_directories("model/sub");
  write_file("outside.png", compass_png());
  symlink("../outside.png", "model/link.png");
  const std::string absolute = std::filesystem::absolute("outside.png").string();
  for (const std::string& name :
       {std::string("../outside.png"), std::string("sub/../../outside.png"), absolute,
        std::string("link.png")}) {
    write_compass_model("model/", name);
    testing::internal::CaptureStderr();
    Imported m;
    import(m, "model/compass.obj");
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(m.result, LOAD_OK) << name << ": " << load_error_detail();
    EXPECT_EQ(m.report.textures_unread, 1) << name;
    for (int64_t p = 0; p < m.mesh.polygons.count; ++p)
      EXPECT_EQ(m.mesh.polygons[p].colour, RED) << name;
    EXPECT_NE(said.find("outside the model's folder"), std::string::npos) << name << ": " << said;
  }
}

// Damaged pictures of the formats stb_image reads, among them what fuzzing found (a 16-bit PNM
// cut short, whose conversion wrote past its block; a PNM whose width has 75 digits; a PSD whose
// white matte is taken out past a byte's range): each is refused or shown, within its bounds.
TEST(ImportTextures, DamagedPicturesAreRefusedOrShownWithinBounds) {
  ScratchDir scratch;
  const std::string fuzz = ZOLT_TEST_DATA "/fuzz/texture/";
  std::string huge_bmp = compass_bmp();
  huge_bmp.replace(18, 8, "\xA0\x86\x01\x00\xA0\x86\x01\x00");  // 100,000 x 100,000
  const std::vector<uint8_t> short_pnm = read_file(fuzz + "pnm_16bit_short.ppm");
  const std::vector<uint8_t> long_pnm = read_file(fuzz + "pnm_long_number.ppm");
  const std::vector<uint8_t> matte_psd = read_file(fuzz + "psd_matte_out_of_range.psd");
  struct Case {
    const char* file;
    std::string bytes;
    bool refused;  // else it may show, or not
  } cases[] = {
      {"short.ppm", {short_pnm.begin(), short_pnm.end()}, false},
      {"long.ppm", {long_pnm.begin(), long_pnm.end()}, true},
      {"matte.psd", {matte_psd.begin(), matte_psd.end()}, false},
      {"huge.bmp", huge_bmp, true},
      {"cut.tga", compass_tga().substr(0, 30), false},
      {"cut.psd", compass_psd().substr(0, 40), false},
      {"cut.gif", compass_gif().substr(0, 20), false},
      {"cut.hdr", compass_hdr().substr(0, 60), false},
  };
  for (const Case& c : cases) {
    write_file(c.file, c.bytes);
    write_compass_model("", c.file);
    testing::internal::CaptureStderr();
    Imported m;
    import(m, "compass.obj");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(m.result, LOAD_OK) << c.file << ": " << load_error_detail();
    EXPECT_LE(m.report.textures_unread, 1) << c.file;
    if (c.refused) {
      EXPECT_EQ(m.report.textures_unread, 1) << c.file;
    }
  }
}

// A model of `materials` triangles side by side, each in a material of its own (red) that
// names the picture picture(i).
std::string write_many_materials(int materials, const std::function<std::string(int)>& picture) {
  std::string obj = "mtllib many.mtl\n", mtl;
  for (int i = 0; i < materials; ++i) {
    obj += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i + 1) + " 0 0\nv " +
           std::to_string(i) + " 1 0\nvt 0.2 0.8\nvt 0.3 0.8\nvt 0.2 0.9\n";
    obj += "usemtl m" + std::to_string(i) + "\nf " + std::to_string(3 * i + 1) + "/" +
           std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + "/" +
           std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "/" +
           std::to_string(3 * i + 3) + "\n";
    mtl += "newmtl m" + std::to_string(i) + "\nKd 1 0 0\nmap_Kd " + picture(i) + "\n";
  }
  write_file("many.mtl", mtl);
  write_file("many.obj", obj);
  return "many.obj";
}

std::map<int, int> colour_counts(const ImportMesh& mesh) {
  std::map<int, int> counts;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) ++counts[mesh.polygons[p].colour];
  return counts;
}

// A flat green picture of 4096 x 4096 texels as a PNG.
std::string green_picture() {
  std::vector<uint8_t> texels(4096 * 4096 * 3);
  for (size_t i = 1; i < texels.size(); i += 3) texels[i] = 255;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 4096;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, texels.data(), 0, nullptr);
  std::string png(size, '\0');
  png_image_write_to_memory(&image, png.data(), &size, 0, texels.data(), 0, nullptr);
  png.resize(size);
  return png;
}

// Four pictures of the largest size fill one model's texels. Forty materials naming one such
// picture, by five spellings of its name, decode it once and all show it; five materials
// naming five copies of it decode four, and the fifth shows its material's colour.
TEST(ImportTextures, EachPictureIsDecodedOnceAndTheTexelsOfOneModelAreBounded) {
  ScratchDir scratch;
  const std::string green = green_picture();
  for (int i = 0; i < 5; ++i) write_file("big" + std::to_string(i) + ".png", green);
  const char* spellings[] = {"big0.png", "BIG0.PNG", "./big0.png", "Big0.png", ".//big0.png"};
  struct Case {
    int materials;
    std::function<std::string(int)> picture;
    int unread;
    std::map<int, int> colours;
  } cases[] = {
      {40, [&](int i) { return spellings[i % 5]; }, 0, {{GREEN, 40}}},
      {5, [](int i) { return "big" + std::to_string(i) + ".png"; }, 1, {{GREEN, 4}, {RED, 1}}},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    Imported m;
    import(m, write_many_materials(c.materials, c.picture));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(m.result, LOAD_OK) << load_error_detail();
    EXPECT_EQ(m.report.textures_unread, c.unread) << c.materials;
    EXPECT_EQ(colour_counts(m.mesh), c.colours) << c.materials;
    EXPECT_EQ(said.find("texels") != std::string::npos, c.unread > 0) << said;
  }
}

}  // namespace
