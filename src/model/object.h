#pragma once
// The object record: one loaded polygon object with its own transform, per-vertex
// arrays (all of one capacity, so one index addresses a vertex in each), polygons,
// bounds and an object-wide copy of the shading bits.

#include <cstdint>

#include "math3d/transform.h"

struct RenderContext;
struct Object3D;

constexpr int MAX_POLYGON_VERTICES = 9;
constexpr int32_t NORMAL_ONE = 1024;  // scale of the stored face and vertex normals

// Polygon flag bits.
constexpr uint16_t POLY_GOURAUD = 0x0001;
constexpr uint16_t POLY_PHONG = 0x0002;
constexpr uint16_t POLY_OUTLINE = 0x0010;  // always with 0x0020 (read by nothing)
constexpr uint16_t POLY_OUTLINE_PAIR = 0x0020;
constexpr uint16_t POLY_NO_FILL = 0x0040;
constexpr uint16_t POLY_DETAIL = 0x0080;
constexpr uint16_t POLY_HALF_BRIGHT = 0x0100;
constexpr uint16_t POLY_FIXED_COLOUR = 0x0200;  // always with POLY_TWO_SIDED
constexpr uint16_t POLY_TWO_SIDED = 0x0400;
constexpr uint16_t POLY_SHADING_MASK = 0x0003;

struct Polygon {
  Object3D* object;
  uint16_t vertex_count;
  int16_t normal[3];  // unit face normal x 1024
  uint16_t indices[MAX_POLYGON_VERTICES];
  int16_t colour;
  uint8_t shades[MAX_POLYGON_VERTICES];
  uint8_t clip_state;
  uint16_t flags;
};

struct Object3D {
  Transform transform;
  RenderContext* scene;
  int32_t vertex_count;
  int32_t vertex_capacity;
  int16_t (*vertex_normals)[3];
  int16_t (*rotated_normals)[3];
  int32_t (*vertices)[3];
  int32_t (*view_vertices)[3];
  int32_t bbox_min[3];
  int32_t bbox_max[3];
  int32_t bbox_size[3];
  int32_t (*append_cursor)[3];
  uint8_t* clip_codes;
  int32_t (*screen_points)[2];
  int32_t index_total;
  int32_t polygon_count;
  int32_t polygon_capacity;
  Polygon* last_polygon;
  Polygon* polygons;
  uint16_t shading;
  uint8_t freeze_view;
};

// Sets every field to zero and gives the transform's matrix the identity (fixed copy zero,
// both flags 0, so the renderer converts it on first use).
void object_reset(Object3D& object);
// Resizes all six per-vertex arrays to capacity elements; -1 when any could not be resized
// (always for 0). New elements are zero. vertex_capacity becomes capacity on success and
// otherwise stays, unless a shrinking request cut some arrays down before one failed: then
// it is the smaller capacity, so it never exceeds the length of any array.
int object_reserve_vertices(Object3D& object, uint16_t capacity);
// Resizes the polygon array to capacity records; -1 (nothing changed) on failure or for 0.
int object_reserve_polygons(Object3D& object, uint16_t capacity);
// Prepares slot polygon_count (growing the array by 10 when full) with the colour, the flags
// and zero everywhere else, and points last_polygon at it; -1 when it cannot grow.
// The caller appends indices and commits: ++polygon_count, ++last_polygon.
int object_add_polygon(Object3D& object, uint8_t colour, uint16_t flags);
// Releases the seven arrays and zeroes both capacities and index_total; the counts stay.
int object_free(Object3D* object);  // always 0; accepts null
// Moves an object into `to`, whose arrays must be released already: the arrays change hands,
// every polygon points at its new owner, and `from` is left reset.
void object_move(Object3D& to, Object3D& from);
// Fills bbox_min, bbox_max and bbox_size from the vertices in use (all zero for none).
void object_compute_bounds(Object3D& object);
// How far in front of the camera an object is first shown: the larger of its x and y sizes.
int32_t object_view_distance(const Object3D& object);
// True when both counts are within their capacities, every polygon has at most
// MAX_POLYGON_VERTICES corners and every index is below vertex_count. The loaders refuse
// files for which it is false, so nothing ever indexes outside the per-vertex arrays.
bool object_indices_valid(const Object3D& object);
// The vertices and polygons the operations visit: the counts, kept within the capacities
// (and at least 0), so that even an inconsistent record is never read out of bounds.
int32_t object_vertices_in_use(const Object3D& object);
int32_t object_polygons_in_use(const Object3D& object);
