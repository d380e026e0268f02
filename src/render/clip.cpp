// The clipper: one pass per chosen plane over the edges of the polygon, cutting each
// edge from its earlier vertex toward its later one.
//
// Polygons of the renderer are convex with at most 9 vertices, which need at most 14
// vertices and 10 cuts. Anything larger is outside what the clipper is built for: once
// the output list or the pool of cut vertices is full, further vertices are dropped, so
// nothing is ever written past the 20 slots.

#include "render/clip.h"

#include <cmath>
#include <cstdint>

ClipWindow clip_window;
ClipPolygon clip_buffer;
ClipScratch clip_scratch;

namespace {

int32_t to_i32(double value) {
  // Results lie between the two end points; the clamp only guards the conversion.
  const double t = std::trunc(value);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

int32_t coordinate(int plane, const ClipVertex& v) {
  if (plane < 2) return v.x;
  if (plane < 4) return v.y;
  return v.z;
}

int32_t bound(int plane) {
  switch (plane) {
    case 0:
      return clip_window.x_min;
    case 1:
      return clip_window.x_max;
    case 2:
      return clip_window.y_min;
    case 3:
      return clip_window.y_max;
    case 4:
      return clip_window.z_near;
    default:
      return clip_window.z_far;
  }
}

// a + (b - a) * num / den: multiply first, divide last.
int32_t lerp_div(int32_t a, int32_t b, double num, double den) {
  return to_i32(a + static_cast<double>(int64_t{b} - a) * num / den);
}

// a + (b - a) * num * (1 / den), with the reciprocal formed by the caller.
int32_t lerp_recip(int32_t a, int32_t b, double num, double recip) {
  return to_i32(a + static_cast<double>(int64_t{b} - a) * num * recip);
}

void cut(ClipVertex& n, int plane, const ClipVertex& p, const ClipVertex& c, uint16_t options) {
  const int32_t b = bound(plane);
  // Differences are taken in 64 bits: screen points may lie anywhere in the 32-bit range.
  const int64_t num = int64_t{b} - coordinate(plane, p);
  int64_t den = int64_t{coordinate(plane, c)} - coordinate(plane, p);
  if (den == 0) den = 1;
  const double fnum = static_cast<double>(num);
  const double fden = static_cast<double>(den);
  const double recip = 1.0 / fden;
  if (plane < 2) {
    n.x = b;
    n.y = lerp_div(p.y, c.y, fnum, fden);
  } else if (plane < 4) {
    n.y = b;
    n.x = lerp_div(p.x, c.x, fnum, fden);
  } else {
    n.z = b;
    n.x = lerp_recip(p.x, c.x, fnum, recip);
    n.y = lerp_recip(p.y, c.y, fnum, recip);
  }
  if (options & CLIP_VALUE) {
    // Integer arithmetic; 64 bits so that a cut far from the bound cannot overflow.
    n.value = static_cast<int32_t>(p.value + ((int64_t{c.value} - p.value) * num) / den);
  }
  if ((options & CLIP_DEPTH) && plane < 4) n.z = lerp_div(p.z, c.z, fnum, fden);
  if (options & CLIP_UV) {
    n.u = lerp_recip(p.u, c.u, fnum, recip);
    n.v = lerp_recip(p.v, c.v, fnum, recip);
  }
  if (options & CLIP_NORMAL) {
    n.nx = lerp_recip(p.nx, c.nx, fnum, recip);
    n.ny = lerp_recip(p.ny, c.ny, fnum, recip);
    n.nz = lerp_recip(p.nz, c.nz, fnum, recip);
  }
}

// One pass of the polygon in `in` against one plane into `out`; returns the new count.
int clip_plane(int plane, const ClipVertex* const* in, int in_count, const ClipVertex** out,
               ClipVertex* pool, int& pool_used, uint16_t options) {
  int out_count = 0;
  const ClipVertex* prev = in[in_count - 1];
  bool prev_out = plane_outside(plane, *prev);
  for (int i = 0; i < in_count; ++i) {
    const ClipVertex* cur = in[i];
    const bool cur_out = plane_outside(plane, *cur);
    if (cur_out != prev_out && pool_used < MAX_CLIP_VERTICES && out_count < MAX_CLIP_VERTICES) {
      ClipVertex& n = pool[pool_used++];
      cut(n, plane, *prev, *cur, options);
      out[out_count++] = &n;
    }
    if (!cur_out && out_count < MAX_CLIP_VERTICES) out[out_count++] = cur;
    prev = cur;
    prev_out = cur_out;
  }
  return out_count;
}

}  // namespace

bool plane_outside(int plane, const ClipVertex& v) {
  switch (plane) {
    case 0:
      return v.x < clip_window.x_min;
    case 1:
      return v.x > clip_window.x_max;
    case 2:
      return v.y < clip_window.y_min;
    case 3:
      return v.y > clip_window.y_max;
    case 4:
      return v.z < clip_window.z_near;
    case 5:
      return v.z > clip_window.z_far;
    default:
      return false;
  }
}

void clip_polygon(ClipPolygon& polygon, uint16_t options) {
  clip_polygon_with(clip_scratch, polygon, options);
}

void clip_polygon_with(ClipScratch& scratch, ClipPolygon& polygon, uint16_t options) {
  const uint8_t c0 = static_cast<uint8_t>(polygon.vertices[0].value);
  const ClipVertex** in = scratch.list_a;
  const ClipVertex** out = scratch.list_b;
  // A count beyond the 20 slots is read as 20.
  int count = polygon.count < MAX_CLIP_VERTICES ? polygon.count : MAX_CLIP_VERTICES;
  for (int i = 0; i < count; ++i) in[i] = &polygon.vertices[i];
  int pool_used = 0;
  // Near plane first, then bottom, top, right, left; the far plane is never clipped.
  for (int plane = 4; plane >= 0; --plane) {
    if (count == 0) break;
    if (!(options & (1u << plane))) continue;
    count = clip_plane(plane, in, count, out, scratch.pool, pool_used, options);
    const ClipVertex** swap = in;
    in = out;
    out = swap;
  }
  // The result may refer to the polygon's own vertices: copy it out of a snapshot.
  ClipVertex snapshot[MAX_CLIP_VERTICES];
  for (int i = 0; i < count; ++i) snapshot[i] = *in[i];
  for (int i = 0; i < count; ++i) polygon.vertices[i] = snapshot[i];
  polygon.count = static_cast<uint16_t>(count);
  if (count != 0 && !(options & CLIP_VALUE)) polygon.vertices[0].value = c0;
}
