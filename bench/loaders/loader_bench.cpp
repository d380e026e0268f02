// Loading the largest objects of the library, each timed in the same run against reading
// the file's bytes with one fread ("vs_fread") and, for the GEM sphere, against Assimp
// importing the same mesh written as an OBJ file ("vs_assimp"; below 1 means faster).

#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/object.h"

namespace {

// ZOLT_RUN_DIR is joined to the name by literal concatenation, so it must be defined as a string
// literal. SPHERE_OBJ below has no folder and lands in the current directory.
const char* SPHERE = ZOLT_RUN_DIR "/gem/SPHERE.GEM";
const char* VALLEY = ZOLT_RUN_DIR "/geo/VALLEY.GEO";
const char* SPHERE_OBJ = "sphere_bench.obj";

// The size comes from seeking to the end, and the string is then cut to what fread delivered. A
// file that does not open gives an empty string.
std::string read_all(const char* path) {
  std::string bytes;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  std::fseek(file, 0, SEEK_END);
  bytes.resize(static_cast<size_t>(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  bytes.resize(got);
  std::fclose(file);
  return bytes;
}

// The GEM sphere as an OBJ file: the same vertices and triangles.
void write_sphere_obj() {
  std::istringstream in(read_all(SPHERE));
  // total is read only to step over the header's third number. With an empty input all three stay
  // 0 and neither loop below runs.
  int vertices = 0, polygons = 0, total = 0;
  in >> vertices >> polygons >> total;
  std::string out;
  char line[128];
  for (int i = 0; i < vertices; ++i) {
    double x, y, z;
    in >> x >> y >> z;
    std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", x, y, z);
    out += line;
  }
  for (int i = 0; i < polygons; ++i) {
    int n = 0;
    in >> n;
    out += 'f';
    for (int k = 0; k < n; ++k) {
      int index = 0;
      in >> index;
      // Indices are copied unchanged, which relies on them counting from 1 as OBJ does: "3 1 2 3"
      // becomes "f 1 2 3".
      out += ' ' + std::to_string(index);
    }
    out += '\n';
  }
  FILE* file = std::fopen(SPHERE_OBJ, "wb");
  if (file == nullptr) return;
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
}

// Runs op for every iteration, then baseline as often; the counter is their time ratio.
template <typename Op, typename Baseline>
void against(benchmark::State& state, const char* counter, Op op, Baseline baseline) {
  using Clock = std::chrono::steady_clock;
  // Counted by hand so the baseline can run equally often after the benchmark loop has ended,
  // outside the time the library reports.
  int64_t runs = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    op();
    ++runs;
  }
  auto middle = Clock::now();
  for (int64_t i = 0; i < runs; ++i) baseline();
  auto end = Clock::now();
  double op_time = std::chrono::duration<double>(middle - start).count();
  double base_time = std::chrono::duration<double>(end - middle).count();
  // With equal run counts the totals divide directly: 30 ms against 60 ms gives 0.5. A baseline
  // too short to measure gives 0 instead of a division by zero.
  state.counters[counter] = base_time > 0 ? op_time / base_time : 0;
}

// Each run starts from a zeroed object and frees it again, so the measured time covers loading and
// releasing. The object is freed after a failed load too.
void load_once(int (*load)(Object3D&, const char*, int32_t*), const char* path,
               benchmark::State& state) {
  Object3D object{};
  int32_t splits = 0;
  if (load(object, path, &splits) != LOAD_OK) state.SkipWithError("the object does not load");
  benchmark::DoNotOptimize(object.polygons);
  object_free(&object);
}

void fread_once(const char* path) {
  std::string bytes = read_all(path);
  benchmark::DoNotOptimize(bytes.data());
}

void BM_LoadGemSphere_vs_fread(benchmark::State& state) {
  against(
      state, "vs_fread", [&] { load_once(load_gem, SPHERE, state); }, [] { fread_once(SPHERE); });
}

void BM_LoadGeoValley_vs_fread(benchmark::State& state) {
  against(
      state, "vs_fread", [&] { load_once(load_geo, VALLEY, state); }, [] { fread_once(VALLEY); });
}

void BM_LoadGemSphere_vs_assimp(benchmark::State& state) {
  // Written before the timing starts, so producing the OBJ counts for neither side.
  write_sphere_obj();
  against(
      state, "vs_assimp", [&] { load_once(load_gem, SPHERE, state); },
      [&] {
        // The importer owns the scene, so a new one per run makes the baseline pay for its release
        // as well, like object_free in load_once.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(SPHERE_OBJ, 0);
        if (scene == nullptr || scene->mNumMeshes == 0)
          state.SkipWithError("Assimp cannot read the OBJ");
        benchmark::DoNotOptimize(scene);
      });
  // Removed only now because every baseline run reads it again.
  std::remove(SPHERE_OBJ);
}

BENCHMARK(BM_LoadGemSphere_vs_fread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGeoValley_vs_fread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGemSphere_vs_assimp)->Unit(benchmark::kMillisecond);

}  // namespace
