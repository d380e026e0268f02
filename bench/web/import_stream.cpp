// The page's import against the desktop's: the checked path from a model's mesh stream to the
// object (the stream decoded as untrusted bytes, the model shaped, the object built), which
// both take once the reader child or the page's import worker has answered. The model is the
// benchmark's torus, 20,000 triangles in colours of their own. Prints import_stream (the
// fastest of a few imports, microseconds) and import_triangles.
#include <chrono>
#include <cstdio>

#include "import/import.h"
#include "import/mesh_stream.h"
#include "model/loader.h"
#include "render/torus.h"

void page_yield();

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ROUNDS = 7;

// The torus as a reader sends it: its corners by position, a colour of the stream per face.
bool torus_stream(ImportBuffer<uint8_t>& stream, int32_t* triangles) {
  Object3D torus{};
  make_torus(torus, 100, 100, true);
  MeshStreamBuilder builder;
  bool ok = true;
  for (int32_t p = 0; ok && p < torus.polygon_count; ++p) {
    const Polygon& polygon = torus.polygons[p];
    int32_t corners[MAX_POLYGON_VERTICES];
    for (int k = 0; ok && k < polygon.vertex_count; ++k) {
      const int32_t* v = torus.vertices[polygon.indices[k]];
      corners[k] = mesh_stream_vertex(builder, Vec3d{v[0] * 0.01, v[1] * 0.01, v[2] * 0.01});
      ok = corners[k] >= 0;
    }
    const float shade = static_cast<float>(polygon.colour) / 15.0f;
    const int64_t colour = mesh_stream_colour(builder, LinearRgb{shade, 0.5f, 1.0f - shade});
    ok = ok && colour >= 0 &&
         mesh_stream_face(builder, static_cast<uint32_t>(colour), corners, polygon.vertex_count);
  }
  *triangles = torus.polygon_count;
  object_free(&torus);
  return ok && mesh_stream_encode(builder, stream);
}

}  // namespace

bool measure_import() {
  ImportBuffer<uint8_t> stream;
  int32_t triangles = 0;
  if (!torus_stream(stream, &triangles)) return false;
  double fastest = 1e300;
  for (int round = 0; round <= ROUNDS; ++round) {  // the first warms up
    page_yield();
    Object3D object{};
    const auto start = Clock::now();
    const int result = import_object_from_stream(object, stream.data,
                                                 static_cast<size_t>(stream.count), {}, nullptr);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    object_free(&object);
    if (result != LOAD_OK) return false;
    if (round > 0 && us < fastest) fastest = us;
  }
  std::printf("import_triangles %d\nimport_stream %.1f\n", triangles, fastest);
  return true;
}
