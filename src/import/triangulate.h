#pragma once
// Cutting a flat face into triangles that cover it and nothing else: ears clipped from its
// outline, which may visit a corner twice (a face with a hole, its outline joined to the hole's
// by a bridge edge run there and back) and may cross itself (mended where it crosses close by,
// else split along an inner diagonal). A face with a hole keeps its hole.

#include <cstdint>

#include "import/buffer.h"

struct TrianglePoint {
  double x, y;     // in the face's plane, the outline turning counter-clockwise
  int32_t vertex;  // the mesh vertex it stands for
};

struct Triangle {
  int32_t corners[3];  // mesh vertices, counter-clockwise
};

// Appends the triangles of the outline points[0 .. count - 1] to out; false when out of memory.
// Corners at one place one after the other, and corners on the straight line between their
// neighbours, make no triangle.
bool triangulate_outline(const TrianglePoint* points, int32_t count, ImportBuffer<Triangle>& out);
