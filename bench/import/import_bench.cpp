// The model import. For models of every kind of colour, the work after Assimp's read (the
// scene made a stream with its colours, decoded, shaped, framed and built into an object)
// against Assimp's own ReadFile of the same file ("vs_assimp_read", the goal at most 0.5).
// The contained import (the reader child) against the same import in-process ("vs_in_process",
// the goal at most 1.2 for 20,000 triangles with materials, in the viewer with a reader
// waiting), and the fixed cost of starting the reader ("fixed_ms" on a one-triangle model, at
// most 20). The thumbnail of a 1,000,000-triangle STL (zolt-render --size 256, the desktop's
// thumbnailer) against Assimp's read of the file. The simplification of a 1,000,000-triangle
// mesh down to what an object holds, against copying the mesh ("vs_copy") and with its time
// per run. The shaping of a 40,000-sided cone wound inside out, whose tip every side shares,
// against a torus of as many triangles ("vs_torus", the goal about 1). Forty materials naming
// one picture against one material naming it ("vs_one_material", about 1). And the picture
// decoders the import keeps against stb_image on the same picture ("vs_stb_image", below 1
// where the kept one is quicker).

#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "../gfx2d/baseline.h"
#include "import/import.h"
#include "import/import_steps.h"
#include "import/mesh_stream.h"
#include "import/model_reader.h"
#include "model/object.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the generated models, removed at the end of the run.
struct BenchFolder {
  fs::path path;
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zolt-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~BenchFolder() { fs::remove_all(path); }
};

const BenchFolder& folder() {
  static const BenchFolder f;
  return f;
}

// The point (i, j) of a torus of rings x segments corners.
void torus_point(int i, int j, int rings, int segments, double out[3]) {
  const double a = i * 6.283185307179586 / rings, b = j * 6.283185307179586 / segments;
  out[0] = (3 + std::cos(b)) * std::cos(a);
  out[1] = std::sin(b);
  out[2] = (3 + std::cos(b)) * std::sin(a);
}

// The corners of quad (i, j) of the torus, counter-clockwise from outside, 0-based.
void torus_quad(int i, int j, int rings, int segments, int out[4]) {
  out[0] = i * segments + j;
  out[1] = i * segments + (j + 1) % segments;
  out[2] = (i + 1) % rings * segments + (j + 1) % segments;
  out[3] = (i + 1) % rings * segments + j;
}

// A torus of triangles as OBJ, one material per ring band, or as PLY with a colour per
// vertex; returns its path.
std::string write_torus(const char* name, int rings, int segments, bool ply) {
  const std::string path = (folder().path / name).string();
  if (fs::exists(path)) return path;
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return path;
  const int vertices = rings * segments, triangles = 2 * vertices;
  if (ply) {
    std::fprintf(file,
                 "ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
                 "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar "
                 "blue\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n",
                 vertices, triangles);
  } else {
    std::fprintf(file, "mtllib %s.mtl\n", name);
    FILE* mtl = std::fopen((path + ".mtl").c_str(), "w");
    for (int m = 0; m < 8 && mtl != nullptr; ++m)
      std::fprintf(mtl, "newmtl band%d\nKd %.2f %.2f %.2f\n", m, m / 8.0, 1 - m / 8.0, 0.5);
    if (mtl != nullptr) std::fclose(mtl);
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      double p[3];
      torus_point(i, j, rings, segments, p);
      if (ply)
        std::fprintf(file, "%.6f %.6f %.6f %d %d %d\n", p[0], p[1], p[2], i % 256, j % 256, 128);
      else
        std::fprintf(file, "v %.6f %.6f %.6f\n", p[0], p[1], p[2]);
    }
  }
  for (int i = 0; i < rings; ++i) {
    if (!ply && i % (rings / 8) == 0) std::fprintf(file, "usemtl band%d\n", i / (rings / 8));
    for (int j = 0; j < segments; ++j) {
      int q[4];
      torus_quad(i, j, rings, segments, q);
      if (ply)
        std::fprintf(file, "3 %d %d %d\n3 %d %d %d\n", q[0], q[1], q[2], q[0], q[2], q[3]);
      else
        std::fprintf(file, "f %d %d %d\nf %d %d %d\n", q[0] + 1, q[1] + 1, q[2] + 1, q[0] + 1,
                     q[2] + 1, q[3] + 1);
    }
  }
  std::fclose(file);
  return path;
}

std::string bands_obj() {
  return write_torus("bands.obj", 100, 100, false);
}
std::string colours_ply() {
  return write_torus("colours.ply", 100, 100, true);
}
std::string fine_obj() {
  return write_torus("fine.obj", 250, 160, false);
}
std::string checker_gltf() {
  return ZOLT_TEST_DATA "/import/checker_cube.gltf";
}

// The work after Assimp's read, on a scene read once, against reading it.
void BM_ImportAfterAssimpRead(benchmark::State& state, std::string (*model)()) {
  const std::string path = model();
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, model_read_flags());
  if (scene == nullptr) {
    state.SkipWithError(importer.GetErrorString());
    return;
  }
  Object3D object{};
  run_against(
      state, "vs_assimp_read",
      [&] {
        MeshStreamBuilder builder;
        ImportBuffer<uint8_t> stream;
        const ImportOptions options;
        if (scene_to_stream(scene, path.c_str(), options, builder) != 0 ||
            !mesh_stream_encode(builder, stream) ||
            import_object_from_stream(object, stream.data, static_cast<size_t>(stream.count),
                                      options, nullptr) != 0)
          state.SkipWithError("the import failed");
        object_free(&object);
      },
      [&] {
        Assimp::Importer again;
        benchmark::DoNotOptimize(again.ReadFile(path, model_read_flags()));
      });
}

// The import of a model in-process: the reader's work and the import from its stream.
int import_in_process(Object3D& object, const std::string& path) {
  ImportBuffer<uint8_t> stream;
  if (!model_read_stream(path.c_str(), ImportOptions{}, stream)) return -1;
  return import_object_from_stream(object, stream.data, static_cast<size_t>(stream.count),
                                   ImportOptions{}, nullptr);
}

std::string one_triangle_obj() {
  const std::string path = (folder().path / "one.obj").string();
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", file);
    std::fclose(file);
  }
  return path;
}

// The contained import against the same work in-process, the reader's and the viewer's;
// fixed_ms is the difference per import, which on the smallest model is the fixed cost of
// starting a reader: a new process, Assimp loaded and its first read in a fresh heap, where
// the in-process reads repeat in a warm one.
void BM_ContainedImport(benchmark::State& state, std::string (*model)()) {
  const std::string path = model();
  Object3D object{};
  using clock = std::chrono::steady_clock;
  double contained = 0, in_process = 0;
  int64_t runs = 0;
  run_against(
      state, "vs_in_process",
      [&] {
        const auto start = clock::now();
        if (import_object(object, path.c_str(), ImportOptions{}, nullptr) != 0)
          state.SkipWithError("the import failed");
        contained += std::chrono::duration<double>(clock::now() - start).count();
        ++runs;
        object_free(&object);
      },
      [&] {
        const auto start = clock::now();
        if (import_in_process(object, path) != 0) state.SkipWithError("the import failed");
        in_process += std::chrono::duration<double>(clock::now() - start).count();
        object_free(&object);
      });
  if (runs > 0) state.counters["fixed_ms"] = (contained - in_process) * 1000.0 / runs;
}

// The viewer's contained import: a reader waits, prepared, for each model; between two reads
// it is given the time to get ready (in the viewer a person chooses the next model), which is
// not counted.
void BM_ViewerImport(benchmark::State& state, std::string (*model)()) {
  const std::string path = model();
  import_keep_reader_ready(true);
  Object3D object{};
  using clock = std::chrono::steady_clock;
  double contained = 0, in_process = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state.ResumeTiming();
    const auto start = clock::now();
    if (import_object(object, path.c_str(), ImportOptions{}, nullptr) != 0)
      state.SkipWithError("the import failed");
    contained += std::chrono::duration<double>(clock::now() - start).count();
    ++runs;
    object_free(&object);
  }
  for (int64_t i = 0; i < runs; ++i) {
    const auto start = clock::now();
    if (import_in_process(object, path) != 0) state.SkipWithError("the import failed");
    in_process += std::chrono::duration<double>(clock::now() - start).count();
    object_free(&object);
  }
  if (runs > 0 && in_process > 0) state.counters["vs_in_process"] = contained / in_process;
  import_keep_reader_ready(false);
}

// A binary STL of a torus of 1,000,000 triangles.
std::string million_stl() {
  const std::string path = (folder().path / "million.stl").string();
  if (fs::exists(path)) return path;
  constexpr int RINGS = 1000, SEGMENTS = 500;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path;
  char header[80] = "zolt benchmark torus";
  std::fwrite(header, 1, sizeof header, file);
  const uint32_t count = 2 * RINGS * SEGMENTS;
  std::fwrite(&count, 4, 1, file);
  for (int i = 0; i < RINGS; ++i) {
    for (int j = 0; j < SEGMENTS; ++j) {
      int q[4];
      torus_quad(i, j, RINGS, SEGMENTS, q);
      const int triangles[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
      for (const auto& t : triangles) {
        float facet[12] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
          double p[3];
          torus_point(t[k] / SEGMENTS, t[k] % SEGMENTS, RINGS, SEGMENTS, p);
          for (int c = 0; c < 3; ++c) facet[3 + 3 * k + c] = static_cast<float>(p[c]);
        }
        const uint16_t attributes = 0;
        std::fwrite(facet, 4, 12, file);
        std::fwrite(&attributes, 2, 1, file);
      }
    }
  }
  std::fclose(file);
  return path;
}

// zolt-render beside this program, as the desktop runs it for a thumbnail.
int run_thumbnailer(const std::string& model, const std::string& out) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = '\0';
  std::string program = self;
  program = program.substr(0, program.rfind('/')) + "/zolt-render";
  const char* argv[] = {program.c_str(), "--size", "256", model.c_str(), out.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ThumbnailMillionStl(benchmark::State& state) {
  const std::string path = million_stl();
  const std::string out = (folder().path / "million.png").string();
  run_against(
      state, "vs_assimp_read",
      [&] {
        if (run_thumbnailer(path, out) != 0) state.SkipWithError("no thumbnail");
      },
      [&] {
        Assimp::Importer importer;
        benchmark::DoNotOptimize(importer.ReadFile(path, model_read_flags()));
      });
}

// A torus of rings x segments quads, each cut into two triangles, as the import holds it
// before shaping; `bands` colour bands around the ring (0: all of colour 7).
void make_torus_mesh(ImportMesh& mesh, int rings, int segments, int bands) {
  mesh.vertices.resize(rings * segments);
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      double p[3];
      torus_point(i, j, rings, segments, p);
      mesh.vertices[i * segments + j] = {p[0], p[1], p[2]};
    }
  }
  mesh.polygons.reserve(2 * rings * segments);
  for (int i = 0; i < rings; ++i) {
    const auto colour = static_cast<uint8_t>(bands > 0 ? 1 + i * bands / rings : 7);
    for (int j = 0; j < segments; ++j) {
      int q[4];
      torus_quad(i, j, rings, segments, q);
      mesh.polygons.push(ImportPolygon{{q[0], q[1], q[2]}, 3, colour});
      mesh.polygons.push(ImportPolygon{{q[0], q[2], q[3]}, 3, colour});
    }
  }
}

// A torus of 1,000,000 triangles in ten colour bands.
void make_million(ImportMesh& mesh) {
  make_torus_mesh(mesh, 1000, 500, 10);
}

void copy_mesh(const ImportMesh& from, ImportMesh& to) {
  to.vertices.resize(from.vertices.count);
  to.polygons.resize(from.polygons.count);
  std::memcpy(to.vertices.data, from.vertices.data,
              static_cast<size_t>(from.vertices.count) * sizeof(Vec3d));
  std::memcpy(static_cast<void*>(to.polygons.data), from.polygons.data,
              static_cast<size_t>(from.polygons.count) * sizeof(ImportPolygon));
}

void BM_SimplifyMillionTriangles(benchmark::State& state) {
  ImportMesh million;
  make_million(million);
  ImportReport report{};
  run_against(
      state, "vs_copy",
      [&] {
        ImportMesh mesh;
        copy_mesh(million, mesh);
        report = ImportReport{};
        if (import_shape(mesh, ImportOptions{}, report) != 0) state.SkipWithError("not simplified");
      },
      [&] {
        ImportMesh mesh;
        copy_mesh(million, mesh);
        benchmark::DoNotOptimize(mesh.polygons.data);
      });
  state.counters["triangles_after"] = static_cast<double>(report.triangles_after);
}

// The shaping of a mesh made anew for every run, against that of another.
void BM_ShapeAgainst(benchmark::State& state, void (*make)(ImportMesh&), void (*base)(ImportMesh&),
                     const char* name) {
  ImportMesh op_mesh, base_mesh;
  make(op_mesh);
  base(base_mesh);
  ImportReport report{};
  run_against(
      state, name,
      [&] {
        ImportMesh mesh;
        copy_mesh(op_mesh, mesh);
        report = ImportReport{};
        if (import_shape(mesh, ImportOptions{}, report) != 0) state.SkipWithError("not shaped");
      },
      [&] {
        ImportMesh mesh;
        copy_mesh(base_mesh, mesh);
        ImportReport r{};
        if (import_shape(mesh, ImportOptions{}, r) != 0) state.SkipWithError("not shaped");
      });
  state.counters["turned"] = report.turned ? 1 : 0;
}

// A cone of 40,000 sides and its base, wound inside out: 80,000 triangles, two vertices shared
// by 40,000 each.
void make_cone(ImportMesh& mesh) {
  constexpr int SIDES = 40000;
  mesh.vertices.resize(SIDES + 2);
  mesh.vertices[0] = {0, 2, 0};
  mesh.vertices[1] = {0, 0, 0};
  for (int i = 0; i < SIDES; ++i) {
    const double a = i * 6.283185307179586 / SIDES;
    mesh.vertices[2 + i] = {std::cos(a), 0, std::sin(a)};
  }
  mesh.polygons.reserve(2 * SIDES);
  for (int i = 0; i < SIDES; ++i) {
    const int32_t a = 2 + i, b = 2 + (i + 1) % SIDES;
    mesh.polygons.push(ImportPolygon{{0, a, b}, 3, 7});
    mesh.polygons.push(ImportPolygon{{1, b, a}, 3, 7});
  }
}

// A torus of 200 x 200 quads cut into 80,000 triangles.
void make_torus(ImportMesh& mesh) {
  make_torus_mesh(mesh, 200, 200, 0);
}

void BM_ShapeConeInsideOut(benchmark::State& state) {
  BM_ShapeAgainst(state, make_cone, make_torus, "vs_torus");
}

// A picture of 2048 x 2048 texels of smooth colours and some noise, as PNG and as JPEG
// (quality 90), made by libpng and libjpeg.
struct Pictures {
  std::string png, jpeg;
  Pictures() {
    constexpr int SIZE = 2048;
    std::vector<uint8_t> rgb(SIZE * SIZE * 3);
    uint32_t seed = 1;
    for (int y = 0; y < SIZE; ++y) {
      for (int x = 0; x < SIZE; ++x) {
        seed = seed * 1103515245u + 12345u;
        for (int c = 0; c < 3; ++c)
          rgb[(y * SIZE + x) * 3 + c] = static_cast<uint8_t>(
              128 + 100 * std::sin(x * 0.01 * (c + 1)) * std::cos(y * 0.013) + (seed >> 16 & 15));
      }
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = SIZE;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    png.resize(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
    png.resize(size);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &bytes, &length);
    info.image_width = info.image_height = SIZE;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = rgb.data() + size_t{info.next_scanline} * SIZE * 3;
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg.assign(reinterpret_cast<char*>(bytes), length);
    jpeg_destroy_compress(&info);
    std::free(bytes);
  }
};

const Pictures& pictures() {
  static const Pictures p;
  return p;
}

void decode_png(const std::string& file) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, file.data(), file.size());
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
  benchmark::DoNotOptimize(rgba.data());
}

void decode_jpeg(const std::string& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  std::vector<uint8_t> rgba(size_t{info.output_width} * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgba.data() + size_t{info.output_scanline} * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  benchmark::DoNotOptimize(rgba.data());
}

void decode_stb(const std::string& file) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                        static_cast<int>(file.size()), &w, &h, &channels, 4);
  benchmark::DoNotOptimize(rgba);
  stbi_image_free(rgba);
}

void BM_PictureDecode(benchmark::State& state, bool png) {
  const std::string& file = png ? pictures().png : pictures().jpeg;
  run_against(
      state, "vs_stb_image", [&] { png ? decode_png(file) : decode_jpeg(file); },
      [&] { decode_stb(file); });
}

// A model of `materials` squares, each in a material of its own naming one 2048 x 2048 PNG.
std::string write_materials_on_one_picture(int materials) {
  const std::string name = "squares" + std::to_string(materials) + ".obj";
  const std::string path = (folder().path / name).string();
  if (fs::exists(path)) return path;
  FILE* png = std::fopen((folder().path / "picture.png").c_str(), "wb");
  if (png != nullptr) {
    std::fwrite(pictures().png.data(), 1, pictures().png.size(), png);
    std::fclose(png);
  }
  FILE* obj = std::fopen(path.c_str(), "w");
  FILE* mtl = std::fopen((path + ".mtl").c_str(), "w");
  if (obj == nullptr || mtl == nullptr) return path;
  std::fprintf(obj, "mtllib %s.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n", name.c_str());
  for (int m = 0; m < materials; ++m) {
    std::fprintf(mtl, "newmtl m%d\nKd 0.5 0.5 0.5\nmap_Kd picture.png\n", m);
    std::fprintf(obj, "v %d 0 0\nv %d 0 0\nv %d 1 0\nv %d 1 0\nusemtl m%d\n", m, m + 1, m + 1, m,
                 m);
    std::fprintf(obj, "f %d/1 %d/2 %d/3 %d/4\n", 4 * m + 1, 4 * m + 2, 4 * m + 3, 4 * m + 4);
  }
  std::fclose(obj);
  std::fclose(mtl);
  return path;
}

void BM_ManyMaterialsOnOnePicture(benchmark::State& state) {
  const std::string many = write_materials_on_one_picture(40),
                    one = write_materials_on_one_picture(1);
  run_against(
      state, "vs_one_material",
      [&] {
        ImportMesh mesh;
        if (import_mesh(mesh, many.c_str(), {}, nullptr) != 0) state.SkipWithError("not imported");
      },
      [&] {
        ImportMesh mesh;
        if (import_mesh(mesh, one.c_str(), {}, nullptr) != 0) state.SkipWithError("not imported");
      });
}

}  // namespace

// 20,000 triangles in eight materials; 20,000 with a colour per vertex; 80,000 in eight
// materials (joined into quads to fit the polygon limit); a cube with a checkerboard texture.
BENCHMARK_CAPTURE(BM_ImportAfterAssimpRead, materials_obj_20k, bands_obj)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportAfterAssimpRead, vertex_colours_ply_20k, colours_ply)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportAfterAssimpRead, materials_obj_80k, fine_obj)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportAfterAssimpRead, texture_gltf_cube, checker_gltf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContainedImport, materials_obj_20k, bands_obj)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContainedImport, one_triangle_obj, one_triangle_obj)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewerImport, materials_obj_20k, bands_obj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailMillionStl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimplifyMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShapeConeInsideOut)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PictureDecode, png_libpng, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PictureDecode, jpeg_libjpeg, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyMaterialsOnOnePicture)->Unit(benchmark::kMillisecond);
