#pragma once
// Polygon clipping (Sutherland-Hodgman) against the bounds of the shared clip window.
// The renderer clips against the near plane in view space and against the four screen
// edges after projection; the About effect clips its textured quadrilateral with it.
// Callers fill clip_buffer, set clip_window and clip in place.

#include <cstdint>

// The bounds vertices are classified and polygons clipped against.
struct ClipWindow {
  int32_t x_min;  // screen x, 4 fraction bits
  int32_t x_max;
  int32_t y_min;
  int32_t y_max;
  int32_t z_near;  // view-space z
  int32_t z_far;
};

// Clip code bits of a vertex; bit k also names clip plane k.
constexpr uint8_t CLIP_LEFT = 0x01;
constexpr uint8_t CLIP_RIGHT = 0x02;
constexpr uint8_t CLIP_TOP = 0x04;
constexpr uint8_t CLIP_BOTTOM = 0x08;
constexpr uint8_t CLIP_NEAR = 0x10;
constexpr uint8_t CLIP_FAR = 0x20;
constexpr uint16_t CLIP_SCREEN_EDGES = 0x000F;

// Options of clip_polygon: the attributes new vertices receive.
constexpr uint16_t CLIP_VALUE = 0x0200;
constexpr uint16_t CLIP_UV = 0x0400;
constexpr uint16_t CLIP_DEPTH = 0x0800;
constexpr uint16_t CLIP_NORMAL = 0x1000;

constexpr int32_t Z_NEAR = 40;
constexpr int32_t Z_FAR = 100000000;
constexpr int MAX_CLIP_VERTICES = 20;

struct ClipVertex {
  int32_t nx, ny, nz;  // vertex normal, 1.0 = 1024 (Phong)
  int32_t x, y;        // view space before near clipping, screen (4 fraction bits) after
  int32_t z;           // view-space z
  int32_t value;       // Gouraud palette index; elsewhere vertex 0 carries the colour
  int32_t u, v;        // texture coordinates, 4 fraction bits
};

struct ClipPolygon {
  uint16_t count;
  ClipVertex vertices[MAX_CLIP_VERTICES];
};

// The clipper's working storage: the input and output lists of the current plane and the
// pool of vertices that cuts create. One belongs to each thread that clips.
struct ClipScratch {
  ClipVertex pool[MAX_CLIP_VERTICES];
  const ClipVertex* list_a[MAX_CLIP_VERTICES];
  const ClipVertex* list_b[MAX_CLIP_VERTICES];
};

extern ClipWindow clip_window;
extern ClipPolygon clip_buffer;
extern ClipScratch clip_scratch;  // the one clip_polygon works in

// Clips the polygon in place against the planes chosen by options bits 0..4, near plane
// first; count becomes 0 when nothing is left.
void clip_polygon(ClipPolygon& polygon, uint16_t options);
// The same with the caller's own working storage.
void clip_polygon_with(ClipScratch& scratch, ClipPolygon& polygon, uint16_t options);
// True when the vertex lies outside plane 0..5 of clip_window (a vertex on a bound is inside).
bool plane_outside(int plane, const ClipVertex& vertex);
