#pragma once
// Reader of ".GEO" object files: the magic "3DG1", a vertex count, the vertices, then
// polygon records with colours and nested detail polygons, ended by a count of 0.

#include <cstdint>

#include "model/geometry.h"
#include "model/object.h"

constexpr double GEO_SCALE_X = 100.0;
constexpr double GEO_SCALE_Y = -100.0;
constexpr double GEO_SCALE_Z = -100.0;

// A point of a GEO file as the loader enlarges it.
inline Vec3d geo_scaled(const Vec3d& p) {
  return {p.x * GEO_SCALE_X, p.y * GEO_SCALE_Y, p.z * GEO_SCALE_Z};
}

// Loads path into object (reset first); writes the split count on success when splits is
// given. Returns a LOAD_ result (model/loader.h); a failed load leaves the object empty.
int load_geo(Object3D& object, const char* path, int32_t* splits);
