// A model read by the tests through the whole import (mesh, report and result together), and
// the middle of one of its polygons.
#pragma once

#include <string>

#include "import/import.h"

struct Imported {
  int result;
  ImportMesh mesh;
  ImportReport report;
};

inline void import(Imported& out, const std::string& path, ImportOptions options = {}) {
  out.result = import_mesh(out.mesh, path.c_str(), options, &out.report);
}

// The middle of a polygon.
inline Vec3d centre(const ImportMesh& mesh, const ImportPolygon& polygon) {
  Vec3d c = {0, 0, 0};
  for (int k = 0; k < polygon.vertex_count; ++k) {
    const Vec3d& p = mesh.vertices[polygon.indices[k]];
    c = {c.x + p.x / polygon.vertex_count, c.y + p.y / polygon.vertex_count,
         c.z + p.z / polygon.vertex_count};
  }
  return c;
}
