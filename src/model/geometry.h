#pragma once
// Geometry preparation after loading: splitting polygons that are not flat and convex,
// size normalisation, integer positions, face and vertex normals.

#include <cstdint>

#include "model/object.h"

constexpr double PLANARITY_TOLERANCE = 0.05;
constexpr double MIN_OBJECT_EXTENT = 2000.0;

struct Vec3d {
  double x, y, z;
};

// normalize((C - B) x (A - B)); the zero vector for collinear or coincident points.
Vec3d face_normal(const Vec3d& a, const Vec3d& b, const Vec3d& c);
// Splits every bad polygon; the remainder goes right after it (insert) or to the end.
int32_t split_bad_polygons(Object3D& object, Vec3d* points, bool insert);
// Face normals, size normalisation, integer vertices, vertex normals; overwrites points.
void compute_normals(Object3D& object, Vec3d* points);
