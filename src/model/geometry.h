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

// normalize((C - B) x (A - B)); the zero vector for collinear or coincident points, which
// therefore differs from any real normal and marks a corner as bad.
Vec3d face_normal(const Vec3d& a, const Vec3d& b, const Vec3d& c);
// True when split_bad_polygons keeps a polygon of these corners (in drawing order) whole:
// every corner turns the way corners 0, 1, 2 do, within PLANARITY_TOLERANCE.
bool corners_flat_and_convex(const Vec3d* corners, int count);
// Cuts every polygon that is not flat and convex into a triangle at its first bad corner and
// a remainder, which goes right after it (insert) or to the end; remainders are visited in
// turn. Returns the number of splits, counted also when a remainder found no room.
int32_t split_bad_polygons(Object3D& object, Vec3d* points, bool insert);
// Face normals, size normalisation to MIN_OBJECT_EXTENT, integer vertices, vertex normals
// (copied into rotated_normals); overwrites points, which must hold vertex_count entries.
void compute_normals(Object3D& object, Vec3d* points);
