// The import from the mesh stream on: the stream decoded into a mesh, the mesh shaped to what
// an object can be, and the object built from it as the GEO loader builds it. Nothing here
// touches Assimp, processes or threads: the page builds it too, its import worker sending the
// same stream (the stream of a file comes from import_file.cpp, or import_web.cpp in the page).

#include "import/import.h"

#include <cstring>

#include "import/import_steps.h"
#include "import/mesh_stream.h"
#include "import/simplify.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "platform/mem.h"

namespace {

// The model's vertices, leaving room for the two frame vertices.
constexpr int64_t MODEL_MAX_VERTICES = IMPORT_MAX_VERTICES - 2;
// Rounds of simplification before a model that will not come down is refused.
constexpr int SIMPLIFY_ROUNDS = 8;
// Each round aims this far below the limits, so that the next one is rarely needed.
constexpr double SIMPLIFY_MARGIN = 0.97;

bool fits(const ImportMesh& mesh) {
  return mesh.vertices.count <= MODEL_MAX_VERTICES && mesh.polygons.count <= IMPORT_MAX_POLYGONS;
}

// Simplifies the model until it fits: each round aims at what the limits leave, judged by
// the vertices and, once triangles have been joined, by the polygons they make.
int simplify_to_fit(ImportMesh& mesh, ImportReport& report) {
  report.triangles_before = mesh_triangle_count(mesh);
  bool joined = false;
  for (int round = 0; round < SIMPLIFY_ROUNDS; ++round) {
    const double triangles = static_cast<double>(mesh_triangle_count(mesh));
    const double polygons = static_cast<double>(mesh.polygons.count);
    double share =
        static_cast<double>(MODEL_MAX_VERTICES) / static_cast<double>(mesh.vertices.count);
    // Joining at best halves the polygons; after it, they count as they are.
    const double polygon_room = joined ? IMPORT_MAX_POLYGONS : 2.0 * IMPORT_MAX_POLYGONS;
    if (polygons * share > polygon_room) share = polygon_room / polygons;
    const auto target = static_cast<int64_t>(triangles * share * SIMPLIFY_MARGIN);
    const int simplified = mesh_simplify(mesh, target > 1 ? target : 1);
    if (simplified != LOAD_OK) return simplified;
    mesh_normalise(mesh, IMPORT_EXTENT);
    report.paired = 0;  // the pairs of the triangles left, not of those simplified away
    if (!mesh_pair_triangles(mesh, report)) return LOAD_NO_MEMORY;
    joined = true;
    if (fits(mesh)) {
      report.triangles_after = mesh_triangle_count(mesh);
      return LOAD_OK;
    }
  }
  load_set_error_detail("too large to simplify");
  return LOAD_UNREADABLE;
}

int fit_limits(ImportMesh& mesh, const ImportOptions& options, ImportReport& report) {
  if (fits(mesh)) return LOAD_OK;
  if (mesh.vertices.count <= MODEL_MAX_VERTICES) {
    if (!mesh_pair_triangles(mesh, report)) return LOAD_NO_MEMORY;
    if (fits(mesh)) return LOAD_OK;
  }
  if (options.simplify) return simplify_to_fit(mesh, report);
  load_set_error_detail(mesh.vertices.count > MODEL_MAX_VERTICES ? "too many vertices"
                                                                 : "too many polygons");
  return LOAD_UNREADABLE;
}

}  // namespace

int import_shape(ImportMesh& mesh, const ImportOptions& options, ImportReport& report) {
  if (!mesh_drop_unused_vertices(mesh)) return LOAD_NO_MEMORY;
  if (mesh.polygons.count == 0) {
    load_set_error_detail("no polygons");
    return LOAD_UNREADABLE;
  }
  mesh_turn_upright(mesh, options.up != IMPORT_UP_NONE ? options.up : mesh.up);
  mesh_normalise(mesh, IMPORT_EXTENT);
  // Front faces turn counter-clockwise, as Assimp delivers them; a closed part that encloses
  // a negative volume was written the other way round.
  if (!mesh_orient_faces(mesh, report)) return LOAD_NO_MEMORY;
  if (options.flip) mesh_turn_faces(mesh);
  if (!mesh_cut_bad_polygons(mesh, report)) return LOAD_NO_MEMORY;
  const int result = fit_limits(mesh, options, report);
  if (result != LOAD_OK) return result;
  return mesh_add_frame(mesh) ? LOAD_OK : LOAD_NO_MEMORY;
}

int import_build_object(Object3D& object, const ImportMesh& mesh) {
  object_reset(object);
  const auto vertices = static_cast<uint16_t>(mesh.vertices.count);
  const auto polygons = static_cast<uint16_t>(mesh.polygons.count);
  auto* points = static_cast<Vec3d*>(mem_alloc(sizeof(Vec3d) * vertices));
  if (points == nullptr || object_reserve_vertices(object, vertices) != 0 ||
      object_reserve_polygons(object, polygons) != 0) {
    mem_free(points);
    object_free(&object);
    object_reset(object);
    return LOAD_NO_MEMORY;
  }
  // The coordinates as load_geo reads them from the written text: scaled as read.
  for (int32_t v = 0; v < vertices; ++v) {
    points[v] = geo_scaled(mesh.vertices[v]);
  }
  for (int32_t i = 0; i < polygons; ++i) {
    const ImportPolygon& source = mesh.polygons[i];
    Polygon& polygon = object.polygons[i];
    std::memset(&polygon, 0, sizeof polygon);
    polygon.object = &object;
    polygon.vertex_count = source.vertex_count;
    polygon.colour = source.colour;
    for (int k = 0; k < source.vertex_count; ++k)
      polygon.indices[k] = static_cast<uint16_t>(source.indices[k]);
    object.index_total += source.vertex_count;
  }
  load_prepare(object, points, true);
  mem_free(points);
  return LOAD_OK;
}

namespace {

// The object of an import's mesh; a failed import (result) leaves the object reset and empty.
int object_of_mesh(int result, const ImportMesh& mesh, Object3D& object) {
  if (result != LOAD_OK) {
    object_reset(object);
    return result;
  }
  return import_build_object(object, mesh);
}

}  // namespace

int import_mesh_from_stream(ImportMesh& mesh, const uint8_t* stream, size_t size,
                            const ImportOptions& options, ImportReport* report) {
  ImportReport own;
  ImportReport& r = report != nullptr ? *report : own;
  r = ImportReport{};
  load_set_error_detail("");
  int result = mesh_stream_decode(stream, size, options, mesh, r);
  if (result == LOAD_OK) result = import_shape(mesh, options, r);
  if (result != LOAD_OK) {
    mesh.vertices.release();
    mesh.polygons.release();
  }
  return result;
}

int import_object_from_stream(Object3D& object, const uint8_t* stream, size_t size,
                              const ImportOptions& options, ImportReport* report) {
  ImportMesh mesh;
  return object_of_mesh(import_mesh_from_stream(mesh, stream, size, options, report), mesh, object);
}

int import_object(Object3D& object, const char* path, const ImportOptions& options,
                  ImportReport* report) {
  ImportMesh mesh;
  return object_of_mesh(import_mesh(mesh, path, options, report), mesh, object);
}
