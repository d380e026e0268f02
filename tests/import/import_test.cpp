// The import module: fixture models the project writes itself, their shapes, colours and
// framing; the limits and simplification; damaged and hostile files; running out of memory.

#include "import/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "import/colour_match.h"
#include "import/mesh_stream.h"
#include "import/model_reader.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/loader.h"
#include "platform/mem.h"
#include "render/render.h"
#include "support/import_run.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::string_literals;

const std::string DATA = ZOLT_TEST_DATA "/import/";
const char* const DATA_GARBLED_PLY = ZOLT_TEST_DATA "/import/garbled_header.ply";

// The polygons' colours, each with how many polygons have it.
std::map<int, int> colour_counts(const ImportMesh& mesh) {
  std::map<int, int> counts;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) ++counts[mesh.polygons[p].colour];
  return counts;
}

// GEO colours of pure colours, as the display shows the ramps turned to the light.
constexpr int RED = 12, GREEN = 10, BLUE = 1, WHITE = 8, BLACK = 5, YELLOW = 14, CYAN = 11;

TEST(ImportColours, NearestGeoColourIsNeverBlack) {
  struct Case {
    float r, g, b;
    int colour;
  } cases[] = {{1, 0, 0, RED},       {0, 1, 0, GREEN},       {0, 0, 1, BLUE},
               {1, 1, 1, WHITE},     {0, 0, 0, BLACK},       {1, 1, 0, YELLOW},
               {0, 1, 1, CYAN},      {0.3f, 0.3f, 0.3f, 15}, {0.05f, 0.05f, 0.05f, 5},
               {0.2f, 0.1f, 0.0f, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(nearest_geo_colour({c.r, c.g, c.b}), c.colour) << c.r << " " << c.g << " " << c.b;
}

TEST(ImportColours, FilesKeepWhatTheyShow) {
  struct Case {
    const char* file;
    std::map<int, int> colours;  // colour: polygons
  } cases[] = {
      {"cube.obj", {{RED, 2}, {BLUE, 4}}},  // material colours
      {"colours.ply", {{RED, 1}, {GREEN, 1}, {BLUE, 1}, {YELLOW, 1}, {WHITE, 1}, {CYAN, 1}}},
      {"tetra.stl", {{IMPORT_DEFAULT_COLOUR, 4}}},  // no colour at all
  };
  for (const Case& c : cases) {
    Imported m;
    import(m, DATA + c.file);
    ASSERT_EQ(m.result, LOAD_OK) << c.file << ": " << load_error_detail();
    EXPECT_EQ(colour_counts(m.mesh), c.colours) << c.file;
  }
  ImportOptions painted;
  painted.colour = 3;
  Imported cube;
  import(cube, DATA + "cube.obj", painted);
  EXPECT_EQ(colour_counts(cube.mesh), (std::map<int, int>{{3, 6}}));
}

// The compass picture (red top left, green top right, blue bottom left, white bottom right)
// on a square: each quarter of the square shows its colour.
void expect_compass(const std::string& file) {
  Imported m;
  import(m, file);
  ASSERT_EQ(m.result, LOAD_OK) << file << ": " << load_error_detail();
  EXPECT_EQ(m.report.textures_unread, 0) << file;
  EXPECT_EQ(m.report.subdivision, 2) << file;
  for (int64_t p = 0; p < m.mesh.polygons.count; ++p) {
    const ImportPolygon& polygon = m.mesh.polygons[p];
    const Vec3d c = centre(m.mesh, polygon);
    const int expected = c.y > 0 ? (c.x < 0 ? RED : GREEN) : (c.x < 0 ? BLUE : WHITE);
    EXPECT_EQ(polygon.colour, expected) << file << " polygon at " << c.x << ", " << c.y;
  }
}

// From an external PNG beside an OBJ and embedded in glTF: the same quarters.
TEST(ImportColours, TexturesShowUprightInBothConventions) {
  for (const char* file : {"compass.obj", "compass.gltf"}) expect_compass(DATA + file);
}

// The compass picture as a JPEG of 16 x 16 texels, each quarter one 8 x 8 block at full
// quality and full colour resolution, so that it decodes to the same four colours.
std::string compass_jpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  const uint8_t quarters[2][2][3] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
  for (int y = 0; y < 16; ++y) {
    uint8_t row[16 * 3];
    for (int x = 0; x < 16; ++x) std::copy_n(quarters[y / 8][x / 8], 3, row + 3 * x);
    JSAMPROW rows[] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string file(reinterpret_cast<const char*>(bytes), size);
  jpeg_destroy_compress(&info);
  std::free(bytes);
  return file;
}

std::string base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < left ? uint8_t(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= left ? digits[group >> (18 - 6 * k) & 63] : '=';
  }
  return out;
}

// The same square with the picture as a JPEG: a file beside the OBJ, and embedded in glTF.
TEST(ImportColours, JpegTexturesShowLikePng) {
  ScratchDir scratch;
  const std::string jpeg = compass_jpeg();
  write_file("compass.jpg", jpeg);
  write_file("compass.mtl", "newmtl compass\nKd 0.5 0.5 0.5\nmap_Kd compass.jpg\n");
  write_file("compass.obj", read_file(DATA + "compass.obj"));
  expect_compass("compass.obj");
  const std::vector<uint8_t> gltf = read_file(DATA + "compass.gltf");
  write_file("compass.gltf", std::regex_replace(std::string(gltf.begin(), gltf.end()),
                                                std::regex("data:image/png;base64,[^\"]*"),
                                                "data:image/jpeg;base64," + base64(jpeg)));
  expect_compass("compass.gltf");
}

TEST(ImportColours, CheckerboardCubeShowsItsSquares) {
  Imported m;
  import(m, DATA + "checker_cube.gltf");
  ASSERT_EQ(m.result, LOAD_OK) << load_error_detail();
  EXPECT_EQ(m.report.subdivision, 4);
  EXPECT_EQ(colour_counts(m.mesh), (std::map<int, int>{{WHITE, 96}, {BLACK, 96}}));
  // Each face is the whole 4 x 4 board: neighbouring squares differ, and the top left square
  // of the front face (z > 0) is white.
  std::map<std::pair<int, int>, std::set<int>> front;
  for (int64_t p = 0; p < m.mesh.polygons.count; ++p) {
    const Vec3d c = centre(m.mesh, m.mesh.polygons[p]);
    if (c.z < 99) continue;
    const int column = static_cast<int>((c.x + 100) / 50), row = static_cast<int>((100 - c.y) / 50);
    front[{column, row}].insert(m.mesh.polygons[p].colour);
  }
  ASSERT_EQ(front.size(), 16u);
  for (const auto& [square, colours] : front) {
    EXPECT_EQ(colours, (std::set<int>{(square.first + square.second) % 2 == 0 ? WHITE : BLACK}))
        << square.first << ", " << square.second;
  }
}

TEST(ImportColours, PicturesThatCannotBeReadLeaveTheMaterialColour) {
  ScratchDir scratch;
  write_file("damaged.jpg", "\xFF\xD8\xFF\xE0 not a picture");
  const std::string jpeg = compass_jpeg();
  write_file("cut.jpg", jpeg.substr(0, jpeg.size() - 12));  // libjpeg would show a part
  write_file("photo.gif", "GIF89a");
  mkfifo("pipe.png", 0600);  // must not be opened: it would never end
  for (const char* picture :
       {"damaged.jpg", "cut.jpg", "photo.gif", "missing.png", "pipe.png", "*3"}) {
    write_file("m.mtl", std::string("newmtl m\nKd 1 0 0\nmap_Kd ") + picture + "\n");
    write_file("m.obj",
               "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
               "usemtl m\nf 1/1 2/2 3/3\n");
    Imported m;
    import(m, "m.obj");
    ASSERT_EQ(m.result, LOAD_OK) << picture << ": " << load_error_detail();
    EXPECT_EQ(m.report.textures_unread, 1) << picture;
    EXPECT_EQ(colour_counts(m.mesh), (std::map<int, int>{{RED, 1}})) << picture;
  }
}

TEST(ImportShapes, InsideOutModelsAreTurnedAndFlipTurnsBack) {
  struct Case {
    const char* file;
    bool flip;
    bool turned;
    bool outward;
  } cases[] = {{"cube.obj", false, false, true},  {"inward.obj", false, true, true},
               {"cube.obj", true, false, false},  {"inward.obj", true, true, false},
               {"tetra.stl", false, false, true}, {"inward.stl", false, true, true}};
  for (const Case& c : cases) {
    ImportOptions options;
    options.flip = c.flip;
    Imported m;
    import(m, DATA + c.file, options);
    ASSERT_EQ(m.result, LOAD_OK) << c.file;
    EXPECT_EQ(m.report.turned, c.turned) << c.file << c.flip;
    EXPECT_EQ(mesh_signed_volume(m.mesh) > 0, c.outward) << c.file << c.flip;
  }
}

TEST(ImportShapes, MergedCornersCentredAndFramed) {
  Imported cube;
  import(cube, DATA + "cube.obj");
  ASSERT_EQ(cube.result, LOAD_OK);
  // Corners shared by three faces are one vertex; the two frame vertices come last.
  ASSERT_EQ(cube.mesh.vertices.count, 8 + 2);
  for (int64_t v = 0; v < 8; ++v) EXPECT_EQ(std::abs(cube.mesh.vertices[v].x), IMPORT_EXTENT / 2);
  const Vec3d low = cube.mesh.vertices[8], high = cube.mesh.vertices[9];
  EXPECT_EQ(low.x, 0.0);
  EXPECT_EQ(high.y, -low.y);
  EXPECT_NEAR(high.y, 0.9 * std::sqrt(3.0) * 100, 1e-4);  // 1.8 radii tall in all
}

TEST(ImportShapes, FacesAreCutSoTheLoaderSplitsNone) {
  struct Case {
    const char* file;
    int32_t fanned, cut, dropped;
    int64_t polygons;
  } cases[] = {
      {"dozen.obj", 1, 0, 0, 2},   // a 12-gon: fans of 9 and 5 corners
      {"ell.obj", 0, 1, 0, 5},     // a concave L: four triangles, and its quad kept
      {"square.off", 0, 0, 1, 1},  // a triangle with two equal corners
  };
  for (const Case& c : cases) {
    Imported m;
    import(m, DATA + c.file);
    ASSERT_EQ(m.result, LOAD_OK) << c.file;
    EXPECT_EQ(m.report.fanned, c.fanned) << c.file;
    EXPECT_EQ(m.report.cut, c.cut) << c.file;
    EXPECT_EQ(m.report.dropped, c.dropped) << c.file;
    EXPECT_EQ(m.mesh.polygons.count, c.polygons) << c.file;
  }
  // A quad bent out of its plane is cut in two, where the loader would have split it.
  ScratchDir scratch;
  write_file("bent.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.3\nf 1 2 3 4\n");
  Imported bent;
  import(bent, "bent.obj");
  ASSERT_EQ(bent.result, LOAD_OK);
  EXPECT_EQ(bent.report.cut, 1);
  EXPECT_EQ(bent.mesh.polygons.count, 2);
}

// Draws the object's first view at a few turns of See Object: the camera the larger of the x
// and y sizes away, as the viewer places it. Every vertex a polygon uses must be on the screen.
void expect_framed(Object3D& object, const char* what) {
  static RenderContext context;
  static bool ready = false;
  if (!ready) {
    trig_tables_init();
    render_init(context);
    render_set_viewport(context, 320, 200);
    ready = true;
  }
  ASSERT_EQ(render_attach(context, object), 0);
  const float distance = static_cast<float>(object_view_distance(object));
  std::vector<bool> used(static_cast<size_t>(object.vertex_count));
  for (int32_t p = 0; p < object.polygon_count; ++p)
    for (int k = 0; k < object.polygons[p].vertex_count; ++k)
      used[object.polygons[p].indices[k]] = true;
  for (float yaw = 0; yaw < 360; yaw += 30) {
    for (float pitch = 0; pitch < 360; pitch += 45) {
      transform_place(object.transform, distance, yaw, pitch);
      render_prepare(context);
      for (int32_t v = 0; v < object.vertex_count; ++v) {
        if (!used[v]) continue;
        ASSERT_EQ(object.clip_codes[v], 0) << what << " yaw " << yaw << " pitch " << pitch;
      }
    }
  }
  render_detach(context, object);
}

TEST(ImportFraming, EveryModelOpensWholeAtEveryTurn) {
  ScratchDir scratch;
  // A long rod, a flat plate and a cube standing on a corner, beside the fixtures.
  write_file("rod.obj", "v -10 -0.1 0\nv 10 -0.1 0\nv 10 0.1 0\nv -10 0.1 0\nf 1 2 3 4\n");
  write_file("plate.obj", "v 0 0 0\nv 5 0 0\nv 5 0 5\nv 0 0 5\nf 4 3 2 1\n");
  for (const std::string& file :
       {DATA + "cube.obj", DATA + "colours.ply", DATA + "checker_cube.gltf", DATA + "tetra.stl",
        DATA + "ell.obj", std::string("rod.obj"), std::string("plate.obj")}) {
    Object3D object{};
    ASSERT_EQ(import_object(object, file.c_str(), {}, nullptr), LOAD_OK) << file;
    expect_framed(object, file.c_str());
    object_free(&object);
  }
}

// A torus of rings x segments quads, each cut into two triangles, written as OBJ.
void write_torus(const char* name, int rings, int segments) {
  FILE* file = std::fopen(name, "w");
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const double a = i * 6.283185307179586 / rings, b = j * 6.283185307179586 / segments;
      std::fprintf(file, "v %.6f %.6f %.6f\n", (3 + std::cos(b)) * std::cos(a), std::sin(b),
                   (3 + std::cos(b)) * std::sin(a));
    }
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const int p = i * segments + j + 1, q = (i + 1) % rings * segments + j + 1;
      const int p1 = i * segments + (j + 1) % segments + 1,
                q1 = (i + 1) % rings * segments + (j + 1) % segments + 1;
      std::fprintf(file, "f %d %d %d\nf %d %d %d\n", p, p1, q1, p, q1, q);
    }
  }
  std::fclose(file);
}

TEST(ImportLimits, LargeModelsAreSimplifiedToFit) {
  ScratchDir scratch;
  write_torus("big.obj", 400, 200);  // 80,000 vertices, 160,000 triangles
  Imported big;
  import(big, "big.obj");
  ASSERT_EQ(big.result, LOAD_OK) << load_error_detail();
  EXPECT_EQ(big.report.triangles_before, 160000);
  EXPECT_GT(big.report.triangles_after, 65535) << "triangles joined into quads use the room";
  EXPECT_LE(big.mesh.vertices.count, IMPORT_MAX_VERTICES);
  EXPECT_LE(big.mesh.polygons.count, IMPORT_MAX_POLYGONS);
  EXPECT_EQ(mesh_triangle_count(big.mesh), big.report.triangles_after);

  ImportOptions refuse;
  refuse.simplify = false;
  Imported refused;
  import(refused, "big.obj", refuse);
  EXPECT_EQ(refused.result, LOAD_UNREADABLE);
  EXPECT_STREQ(load_error_detail(), "too many vertices");
  EXPECT_EQ(refused.mesh.polygons.count, 0);
}

TEST(ImportLimits, TooManyTrianglesAreJoinedBeforeAnythingIsSimplified) {
  ScratchDir scratch;
  write_torus("fine.obj", 250, 160);  // 40,000 vertices, 80,000 triangles
  ImportOptions refuse;
  refuse.simplify = false;
  Imported fine;
  import(fine, "fine.obj", refuse);
  ASSERT_EQ(fine.result, LOAD_OK) << load_error_detail();
  EXPECT_EQ(fine.report.triangles_after, 0) << "not simplified";
  EXPECT_GE(fine.report.paired, 80000 - 65535);
  EXPECT_EQ(mesh_triangle_count(fine.mesh), 80000);
  EXPECT_EQ(fine.mesh.vertices.count, 40000 + 2);
}

// Broken, empty, hostile files and files that claim one format and hold another: each
// refused with its reason, nothing left behind.
TEST(ImportBadInput, EveryRefusalSaysWhyAndKeepsNothing) {
  ScratchDir scratch;
  write_file("empty.obj", "");
  write_file("text.stl", "3DG1 3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0\n");
  // A PLY header that never ends sends Assimp's reader round for ever; the import stops it.
  write_file("open.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n");
  write_file("binary.ply",
             "ply\nformat binary_little_endian 1.0\nelement vertex 99999999\n"
             "property float x\nend_header\n\x01\x02");
  // Counts no file of these bytes can hold: Assimp's readers reserve gigabytes for them, which
  // the reader's limit refuses at once, and the OFF check before it.
  write_file("counts.ply",
             "ply\nformat ascii 1.0\nelement vertex 400000000\nproperty float x\n"
             "element face 1\nproperty list uchar int vertex_indices\nend_header\n0\n");
  write_file("counts.off", "OFF\n# a comment\n400000000 2 0\n0 0 0\n1 0 0\n");
  write_file("comment.off", "# c\nOFF\n200000000 200000000 0\n0 0 0\n");
  write_file("nameless.off", "  # no keyword\n\n200000000 200000000 0\n0 0 0\n");
  write_file("dimension.off", "STCnOFF 3\n4000000000 1 0\n0 0 0\n");
  write_file("garbled.ply", std::string("ply\nformat ascii 1.0\nelement vertex 4\npropert# a note\n"
                                        "\xFF\0\0\x80?\0\0\x80?",
                                        63));
  write_file("nul.ply", std::string("ply\0format ascii 2.0\n#ce\x1d\t\0\0\0  t", 32));
  // Found by fuzzing: Assimp takes this count from the element's name.
  write_file("named.ply",
             "ply\nformat ascii 1.0\nelement 4294967295vertex 4\nproperty uchar x\n"
             "end_header\n0 0 0 255 0 0\n");
  // Found by fuzzing: Assimp sizes a face's list by its count before reading an entry, so a
  // count of a line's or a file's text asks for gigabytes; a negative count is the largest.
  const std::string square =
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
      "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n";
  write_file("list.ply", square + "777777777777 0 2 3\n");
  write_file("negative.ply",
             std::regex_replace(square, std::regex("uchar int"), "int int") + "-1 0 2 3\n");
  const std::string binary_square =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty uchar x\n"
      "property uchar y\nproperty uchar z\nelement face 1\n"
      "property list uint uchar vertex_indices\nend_header\n"
      "\0\0\0\1\0\0\0\1\0"s;
  write_file("binary_list.ply", binary_square + "\xFF\xFF\xFF\xFF\0\1\2"s);
  write_file("lines.obj", "v 0 0 0\nv 1 1 1\n");
  write_file("nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  write_file("index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
  write_file("huge_index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2147483648\n");
  // A sphere cut 4^50 times over: Assimp's reader allocates until its memory runs out.
  write_file("endless.nff", "tess 50\ns 0 0 0 1\n");
  write_file("junk.xyz123", "\x13\x37 not a model at all");
  write_file("cut.glb", "glTF\x02\0\0\0\xFF\xFF\0\0");
  mkdir("folder.obj", 0700);
  mkfifo("pipe.obj", 0600);
  symlink("/dev/zero", "zero.obj");
  struct Case {
    const char* file;
    int result;
    const char* detail;  // null: any
  } cases[] = {
      {"missing.obj", LOAD_CANNOT_OPEN, nullptr},
      {"folder.obj", LOAD_CANNOT_OPEN, nullptr},
      {"pipe.obj", LOAD_CANNOT_OPEN, nullptr},
      {"zero.obj", LOAD_CANNOT_OPEN, nullptr},
      {"empty.obj", LOAD_UNREADABLE, "empty file"},
      {"text.stl", LOAD_UNREADABLE, nullptr},
      {"binary.ply", LOAD_UNREADABLE, nullptr},
      {"open.ply", LOAD_UNREADABLE, nullptr},
      {"counts.ply", LOAD_UNREADABLE, nullptr},
      {"counts.off", LOAD_UNREADABLE, "file too short"},
      {"comment.off", LOAD_UNREADABLE, "file too short"},
      {"nameless.off", LOAD_UNREADABLE, "file too short"},
      {"dimension.off", LOAD_UNREADABLE, "file too short"},
      {"named.ply", LOAD_UNREADABLE, nullptr},
      {"list.ply", LOAD_UNREADABLE, nullptr},
      {"negative.ply", LOAD_UNREADABLE, nullptr},
      {"binary_list.ply", LOAD_UNREADABLE, nullptr},
      {"lines.obj", LOAD_UNREADABLE, nullptr},
      {"nan.obj", LOAD_UNREADABLE, nullptr},
      {"index.obj", LOAD_UNREADABLE, nullptr},
      {"huge_index.obj", LOAD_UNREADABLE, nullptr},
      {"endless.nff", LOAD_UNREADABLE, "the reader ran out of memory (2 GiB)"},
      {"junk.xyz123", LOAD_UNREADABLE, "not a model format ZOLT reads"},
      {"cut.glb", LOAD_UNREADABLE, nullptr},
      // Found by fuzzing: PLY headers with lines that are not header lines, which Assimp half
      // understands (faces without corners) or reads past its end (a crash).
      {DATA_GARBLED_PLY, LOAD_UNREADABLE, nullptr},
      {"garbled.ply", LOAD_UNREADABLE, nullptr},
      {"nul.ply", LOAD_UNREADABLE, nullptr},
  };
  for (const Case& c : cases) {
    const long live = mem_live_blocks();
    Object3D object{};
    EXPECT_EQ(import_object(object, c.file, {}, nullptr), c.result) << c.file;
    if (c.detail) {
      EXPECT_STREQ(load_error_detail(), c.detail) << c.file;
    }
    if (c.result == LOAD_UNREADABLE) {
      EXPECT_NE(load_error_detail()[0], '\0') << c.file;
    }
    EXPECT_EQ(object.vertex_capacity, 0) << c.file;
    EXPECT_EQ(object.polygons, nullptr) << c.file;
    EXPECT_EQ(mem_live_blocks(), live) << c.file;
  }
}

// A zip archive of one member of `zeros` zero bytes, deflated: 1 MiB blocks flushed so that
// each stands alone, the same block repeated, so that 2.5 GiB take 2.5 MB and no time.
void write_zip_bomb(const std::string& path, const std::string& member, uint64_t mib) {
  std::vector<uint8_t> zeros(1 << 20, 0), block(1 << 16);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  z.next_in = zeros.data();
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = block.data();
  z.avail_out = static_cast<uInt>(block.size());
  deflate(&z, Z_FULL_FLUSH);
  block.resize(block.size() - z.avail_out);
  deflateEnd(&z);
  std::vector<uint8_t> data;
  for (uint64_t i = 0; i < mib; ++i) data.insert(data.end(), block.begin(), block.end());
  data.insert(data.end(), {0x03, 0x00});  // the last block, empty
  uLong crc = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
  uLong total = crc;
  for (uint64_t i = 1; i < mib; ++i) total = crc32_combine(total, crc, 1 << 20);
  std::vector<uint8_t> out;
  const auto put = [&](uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(mib << 20, 0xFFFFFFFFu));
  const auto header = [&](bool central) {
    put(central ? 0x02014b50 : 0x04034b50, 4);
    if (central) put(20, 2);
    put(20, 2), put(0, 2), put(8, 2), put(0, 4), put(total, 4), put(data.size(), 4), put(size, 4);
    put(member.size(), 2), put(0, 2);
    if (central) put(0, 2), put(0, 2), put(0, 2), put(0, 4), put(0, 4);
    out.insert(out.end(), member.begin(), member.end());
  };
  header(false);
  out.insert(out.end(), data.begin(), data.end());
  const size_t directory = out.size();
  header(true);
  const size_t directory_size = out.size() - directory;
  put(0x06054b50, 4), put(0, 2), put(0, 2), put(1, 2), put(1, 2), put(directory_size, 4),
      put(directory, 4), put(0, 2);
  write_file(path, out);
}

// Zip bombs in the formats that are zip archives: the reader's memory runs out in a few
// seconds at most.
TEST(ImportBadInput, ZipBombsEndWithinTheLimits) {
  ScratchDir scratch;
  write_zip_bomb("bomb.3mf", "_rels/.rels", 2560);
  write_zip_bomb("bomb.zae", "manifest.xml", 2560);
  for (const char* file : {"bomb.3mf", "bomb.zae"}) {
    const auto start = std::chrono::steady_clock::now();
    Object3D object{};
    EXPECT_EQ(import_object(object, file, {}, nullptr), LOAD_UNREADABLE) << file;
    EXPECT_EQ(std::string(load_error_detail()).rfind("the reader ran out of memory", 0), 0u)
        << file << ": " << load_error_detail();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20)
        << file;
  }
}

// Ten million tiny triangles (a binary STL of 500 MB) are simplified to fit, within the
// reader's limits and in bounded time. Too slow for the sanitizer build, which skips it.
TEST(ImportBadInput, TenMillionTinyTrianglesAreSimplifiedInBoundedTime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "too slow under the sanitizers";
#endif
  ScratchDir scratch;
  constexpr uint32_t TRIANGLES = 10000000, SIDE = 2237;
  {
    FILE* file = std::fopen("ten.stl", "wb");
    ASSERT_NE(file, nullptr);
    char header[80] = {};
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(&TRIANGLES, 4, 1, file);
    std::vector<uint8_t> records;
    uint32_t written = 0;
    for (uint32_t i = 0; i < SIDE && written < TRIANGLES; ++i) {
      for (uint32_t j = 0; j < SIDE && written < TRIANGLES; ++j) {
        // Corners on a grid, so that neighbouring triangles share them exactly.
        const float x = i * 1e-3f, y = j * 1e-3f, x1 = (i + 1) * 1e-3f, y1 = (j + 1) * 1e-3f;
        const float halves[2][12] = {{0, 0, 1, x, y, 0, x1, y, 0, x1, y1, 0},
                                     {0, 0, 1, x, y, 0, x1, y1, 0, x, y1, 0}};
        for (const auto& half : halves) {
          if (written == TRIANGLES) break;
          const auto* bytes = reinterpret_cast<const uint8_t*>(half);
          records.insert(records.end(), bytes, bytes + sizeof half);
          records.insert(records.end(), {0, 0});
          ++written;
        }
      }
      if (records.size() > (1u << 24)) {
        std::fwrite(records.data(), 1, records.size(), file);
        records.clear();
      }
    }
    std::fwrite(records.data(), 1, records.size(), file);
    std::fclose(file);
  }
  const auto start = std::chrono::steady_clock::now();
  Imported ten;
  import(ten, "ten.stl");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(ten.result, LOAD_OK) << load_error_detail();
  EXPECT_EQ(ten.report.triangles_before, TRIANGLES);
  EXPECT_LE(ten.mesh.vertices.count, IMPORT_MAX_VERTICES);
  EXPECT_LE(ten.mesh.polygons.count, IMPORT_MAX_POLYGONS);
  EXPECT_LT(seconds, 60.0);
}

// The lists of PLY bodies that hold what they count load, as text (with either line end) and
// binary of either byte order; and headers that Assimp reads: a first line with a blank after
// "ply", a line that is not a header line (Blender wrote "Created by ..."), a property of a
// type it does not know (skipped).
TEST(ImportBadInput, PlyListsThatFitTheirFileLoad) {
  ScratchDir scratch;
  const std::string header =
      "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
  const std::string text = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n  3 0 2 3";
  write_file("text.ply", "ply\nformat ascii 1.0\n" + header + text);
  write_file("crlf.ply", std::regex_replace("ply\nformat ascii 1.0\n" + header + text + "\n",
                                            std::regex("\n"), "\r\n"));
  const std::string big_header = std::regex_replace(header, std::regex("float"), "uchar");
  const std::string corners = "\0\0\0\1\0\0\1\1\0\0\1\0"s;
  write_file("little.ply", "ply\nformat binary_little_endian 1.0\n" + big_header + corners +
                               "\3\0\0\0\0\1\0\0\0\2\0\0\0\3\0\0\0\0\2\0\0\0\3\0\0\0"s);
  const std::string be_header = std::regex_replace(big_header, std::regex("uchar int"), "int int");
  write_file("big.ply", "ply\nformat binary_big_endian 1.0\n" + be_header + corners +
                            "\0\0\0\3\0\0\0\0\0\0\0\1\0\0\0\2\0\0\0\3\0\0\0\0\0\0\0\2\0\0\0\3"s);
  write_file("blank.ply", "ply \nformat ascii 1.0\n" + header + text);
  write_file("blender.ply", "ply\nformat ascii 1.0\nCreated by Blender3D 2.49\n" + header + text);
  write_file("type.ply", "ply\nformat ascii 1.0\n" +
                             std::regex_replace(header, std::regex("float z"), "float80 z") + text);
  for (const char* file :
       {"text.ply", "crlf.ply", "little.ply", "big.ply", "blank.ply", "blender.ply", "type.ply"}) {
    Imported m;
    import(m, file);
    ASSERT_EQ(m.result, LOAD_OK) << file << ": " << load_error_detail();
    EXPECT_EQ(m.mesh.polygons.count, 2) << file;
  }
}

// Every allocation of the reader's work (run in-process here) and of the viewer's side (the
// stream's decoding, the shaping); and the contained import's first, the room for the stream.
TEST(ImportBadInput, EveryAllocationFailureGivesNoMemory) {
  for (const char* file : {"checker_cube.gltf", "dozen.obj", "ell.obj", "inward.stl"}) {
    const std::string path = DATA + file;
    const auto in_process = [&](Object3D& object) {
      ImportBuffer<uint8_t> stream;
      if (!model_read_stream(path.c_str(), {}, stream)) return LOAD_NO_MEMORY;
      return import_object_from_stream(object, stream.data, static_cast<size_t>(stream.count), {},
                                       nullptr);
    };
    const long before = mem_allocation_count();
    Object3D object{};
    ASSERT_EQ(in_process(object), LOAD_OK);
    object_free(&object);
    const long allocations = mem_allocation_count() - before;
    for (long n = 1; n <= allocations; ++n) {
      const long live = mem_live_blocks();
      mem_fail_at(n);
      const int result = in_process(object);
      mem_fail_at(0);
      EXPECT_EQ(result, LOAD_NO_MEMORY) << file << " allocation " << n;
      object_free(&object);
      EXPECT_EQ(mem_live_blocks(), live) << file << " allocation " << n;
    }
    const long live = mem_live_blocks();
    mem_fail_at(1);
    EXPECT_EQ(import_object(object, path.c_str(), {}, nullptr), LOAD_NO_MEMORY) << file;
    mem_fail_at(0);
    EXPECT_EQ(mem_live_blocks(), live) << file;
  }
}

}  // namespace
