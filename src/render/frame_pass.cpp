// The frame pass: vertices to view space and to the screen, clip codes, back-face culling,
// trivial rejection, depth keys, then shading and the depth sort. Allocates nothing.

#include <cmath>
#include <cstring>

#include "render/render_internal.h"
#include "render/thread_pool.h"
#include "render/wrap32.h"

namespace {

// The point transform with a given fixed-point matrix (rows 0..2 rotation, row 3 the
// translation).
void transform_points_by(const int32_t (*f)[4], int32_t (*out)[3], const int32_t (*in)[3],
                         int32_t count) {
  // The matrix is copied into locals: the output may lie anywhere, so reading it through
  // the matrix would reload it for every point.
  const int64_t m00 = f[0][0], m01 = f[0][1], m02 = f[0][2];
  const int64_t m10 = f[1][0], m11 = f[1][1], m12 = f[1][2];
  const int64_t m20 = f[2][0], m21 = f[2][1], m22 = f[2][2];
  const int64_t t0 = f[3][0], t1 = f[3][1], t2 = f[3][2];
  // Rounded to the nearest integer, halves up; the translation row is unscaled.
  auto round = [](int64_t s, int64_t t) {
    return static_cast<int32_t>((s >> 14) + ((s >> 13) & 1) + t);
  };
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = in[i][0], y = in[i][1], z = in[i][2];
    const int32_t a = round(x * m00 + y * m10 + z * m20, t0);
    const int32_t b = round(x * m01 + y * m11 + z * m21, t1);
    const int32_t c = round(x * m02 + y * m12 + z * m22, t2);
    out[i][0] = a;
    out[i][1] = b;
    out[i][2] = c;
  }
}

// The normal turn with a given fixed-point matrix, of which only the low 16 bits of each
// element count.
void rotate_normals_by(const int32_t (*f)[4], int16_t (*out)[3], const int16_t (*in)[3],
                       int32_t count) {
  using namespace wrap32;
  int32_t m[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = static_cast<int16_t>(f[r][c]);
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t nx = in[i][0], ny = in[i][1], nz = in[i][2];
    int16_t turned[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t s =
          wrap_add(wrap_add(wrap_mul(nx, m[0][c]), wrap_mul(ny, m[1][c])), wrap_mul(nz, m[2][c]));
      turned[c] = static_cast<int16_t>(s >> 14);
    }
    std::memcpy(out[i], turned, sizeof turned);  // out may be in
  }
}

}  // namespace

void transform_points(int32_t (*out)[3], const int32_t (*in)[3], int32_t count) {
  if (count <= 0) return;
  transform_prepare_fixed();
  transform_points_by(current_transform->fixed, out, in, count);
}

void rotate_normals(int16_t (*out)[3], const int16_t (*in)[3], int32_t count) {
  if (count <= 0) return;
  transform_prepare_fixed();
  rotate_normals_by(current_transform->fixed, out, in, count);
}

namespace {

int32_t clamp_i32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A quotient beyond the 32-bit range (a point far to the side just beyond the near plane)
// is clamped before the centre is added; so is the sum.
int32_t project(int32_t focal, int32_t coordinate, int32_t z, int32_t centre) {
  const int64_t quotient = (int64_t{focal} * coordinate) / z;
  return clamp_i32(int64_t{clamp_i32(quotient)} + centre);
}

int32_t truncate_depth(double q) {
  const double t = std::trunc(q);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

}  // namespace

void project_points(int32_t (*out)[2], const int32_t (*in)[3], int32_t focal_x, int32_t focal_y,
                    int32_t centre_x, int32_t centre_y, int32_t near, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t z = in[i][2];
    if (z < near || z <= 0) continue;  // keeps the screen point it had
    out[i][0] = project(focal_x, in[i][0], z, centre_x);
    out[i][1] = project(focal_y, in[i][1], z, centre_y);
  }
}

namespace {

// A vertex nearer than the near plane is not projected, so its screen point is one of an
// earlier frame: it carries the near bit alone. Its x and y bits would take part in the
// trivial rejection and could throw away a polygon whose part in front reaches the screen.
void compute_clip_codes(Object3D& o, int32_t first, int32_t end) {
  const ClipWindow& w = clip_window;
  for (int32_t i = first; i < end; ++i) {
    const int32_t sx = o.screen_points[i][0], sy = o.screen_points[i][1];
    const int32_t z = o.view_vertices[i][2];
    if (z < w.z_near) {
      o.clip_codes[i] = CLIP_NEAR;
      continue;
    }
    uint8_t code = 0;
    if (sx < w.x_min) code |= CLIP_LEFT;
    if (sx > w.x_max) code |= CLIP_RIGHT;
    if (sy < w.y_min) code |= CLIP_TOP;
    if (sy > w.y_max) code |= CLIP_BOTTOM;
    if (z > w.z_far) code |= CLIP_FAR;
    o.clip_codes[i] = code;
  }
}

// Front faces turn counter-clockwise on the screen (y grows downward). The products are
// formed in 64 bits so that points far off the screen cannot flip the decision.
bool faces_camera(const Object3D& o, const Polygon& p) {
  const int32_t* a = o.screen_points[p.indices[0]];
  const int32_t* b = o.screen_points[p.indices[1]];
  const int32_t* c = o.screen_points[p.indices[2]];
  const int64_t lhs = (int64_t{b[0]} - a[0]) * (int64_t{c[1]} - b[1]);
  const int64_t rhs = (int64_t{b[1]} - a[1]) * (int64_t{c[0]} - b[0]);
  return lhs < rhs;
}

enum class NormalStep : uint8_t { none, rotate, copy };

struct ObjectWork {
  Object3D* object;
  NormalStep normals;
  bool transform;      // false while the object's view is frozen
  int32_t view[4][4];  // camera x object, fixed point
  int32_t face[4][4];  // the object's own transform as the flat shading finds it
};

// The matrices of one object's vertex work, made on the calling thread: the camera times
// the object, and whether its vertex normals are turned, copied or left as they are.
void prepare_view(ObjectWork& w, Object3D& o) {
  w.object = &o;
  w.normals = NormalStep::none;
  w.transform = !o.freeze_view;
  if (!w.transform) return;
  transform_push();
  if ((o.shading & (POLY_GOURAUD | POLY_PHONG)) && o.vertex_count > 0) {
    if (!o.transform.fixed_valid) {
      transform_prepare_fixed_of(o.transform);
      w.normals = NormalStep::rotate;
    } else if (o.transform.is_identity) {
      w.normals = NormalStep::copy;
    }
  }
  transform_apply(&o.transform.matrix[0][0]);
  if (o.vertex_count > 0) transform_prepare_fixed();
  std::memcpy(w.view, current_transform->fixed, sizeof w.view);
  transform_pop();
}

// Vertices [first, end) of the object: normals, view space, screen points and clip codes.
void transform_vertices(const ObjectWork& w, const RenderContext& c, int32_t first, int32_t end) {
  Object3D& o = *w.object;
  const int32_t a = first, n = end - first;
  if (w.transform) {
    if (w.normals == NormalStep::rotate) {
      rotate_normals_by(o.transform.fixed, o.rotated_normals + a, o.vertex_normals + a, n);
    } else if (w.normals == NormalStep::copy) {
      std::memcpy(o.rotated_normals + a, o.vertex_normals + a, sizeof(int16_t[3]) * n);
    }
    transform_points_by(w.view, o.view_vertices + a, o.vertices + a, n);
  }
  project_points(o.screen_points + a, o.view_vertices + a, c.focal_x, c.focal_y, c.view_centre_x,
                 c.view_centre_y, clip_window.z_near, n);
  compute_clip_codes(o, first, end);
}

void transform_object(RenderContext& c, Object3D& o) {
  ObjectWork w;
  prepare_view(w, o);
  transform_vertices(w, c, 0, o.vertex_count);
}

// Whether P is drawn, given `visible` as the polygon before it left it.
//
// Kept on purpose: a detail polygon takes its parent's visibility and is never tested
// itself. Splitting a concave polygon cuts off the notch triangle at its reflex corner,
// which turns the other way: on an ordinary polygon it is culled as a back face, on a
// detail polygon it is painted.
bool polygon_visible(const Object3D& o, const Polygon& p, uint16_t k, bool visible) {
  if (p.flags & POLY_TWO_SIDED) return true;
  if (p.flags & POLY_DETAIL) return visible;
  if (k >= 3 &&
      !((o.clip_codes[p.indices[0]] | o.clip_codes[p.indices[1]] | o.clip_codes[p.indices[2]]) &
        CLIP_NEAR)) {
    return faces_camera(o, p);
  }
  return true;
}

// The OR of the clip codes of P's vertices, or -1 when all of them lie outside one and the
// same bound (then P is rejected whole).
int polygon_clip_state(const Object3D& o, const Polygon& p, uint16_t k) {
  uint8_t all = 0xFF, any = 0;
  for (uint16_t i = 0; i < k; ++i) {
    all &= o.clip_codes[p.indices[i]];
    any |= o.clip_codes[p.indices[i]];
  }
  return all != 0 ? -1 : any;
}

// The mean view z of P: summed in double, rounded to single precision, divided in double.
double polygon_mean_depth(const Object3D& o, const Polygon& p, uint16_t k) {
  double sum = 0.0;
  for (uint16_t i = 0; i < k; ++i) sum += o.view_vertices[p.indices[i]][2];
  return static_cast<double>(static_cast<float>(sum)) / k;
}

// Kept on purpose: a detail polygon is one unit nearer than the polygon entered before it,
// counted from previous_depth (the mean rounded to single precision), while the parent's
// own key truncates the double mean; a parent of mean 999.99999999 has depth 999 and its
// detail 999 too (1000.0f - 1).
double detail_depth(float previous_depth) {
  return static_cast<double>(previous_depth) - 1.0;
}

// The draw list's entries first .. end - 1 from the sorted keys.
void put_in_order(const RenderContext& c, int32_t first, int32_t end) {
  const uint64_t* keys = draw_keys(c);
  const DrawListEntry* entered = draw_entered(c);
  for (int32_t i = first; i < end; ++i) c.draw_list[i] = entered[key_place(keys[i])];
}

// The polygon pass of one object, into the entries as entered and their keys;
// `previous_depth` carries on across objects.
void enter_polygons(RenderContext& c, Object3D& o, float& previous_depth) {
  DrawListEntry* entered = draw_entered(c);
  uint64_t* keys = draw_keys(c);
  bool visible = false;
  for (int32_t pi = 0; pi < o.polygon_count; ++pi) {
    Polygon& p = o.polygons[pi];
    const uint16_t k = vertex_count_of(p);
    visible = polygon_visible(o, p, k, visible);
    if (!visible) continue;
    // The list holds every polygon the attached objects had room for when attached;
    // polygons added to an object since then are not drawn.
    if (c.draw_count >= c.draw_capacity) break;
    const int state = polygon_clip_state(o, p, k);
    if (state < 0) {
      if (!(p.flags & POLY_DETAIL)) visible = false;  // its details go with it
      continue;
    }
    p.clip_state = static_cast<uint8_t>(state);
    const double q =
        (p.flags & POLY_DETAIL) ? detail_depth(previous_depth) : polygon_mean_depth(o, p, k);
    previous_depth = static_cast<float>(q);
    const int32_t n = c.draw_count++;
    entered[n].depth = truncate_depth(q);
    entered[n].polygon = &p;
    keys[n] = depth_key(entered[n].depth, static_cast<uint32_t>(n));
  }
}

// The pass in chunks on the worker pool, with results identical to the pass above.
//
// First every object's matrices are made ready on the calling thread, exactly as the whole
// pass makes them (the same pushes, products and fixed-point copies, in the same order).
// Then the vertices are transformed, projected and classified in chunks. Then the
// polygons are entered and shaded in chunks, each chunk writing its entries at its own
// place in the draw list; a chunk begins at a polygon that is not a detail polygon, so no
// chunk needs the visibility of the one before it. Then the chunks are joined in order
// on the calling thread: the two values that run from polygon to polygon across chunks
// and objects, previous_depth and the last flat shade, are handed on exactly, and the
// entries that read them before their chunk set them are finished with the handed value.
// Last the keys are gathered and sorted, and the threads that the sort leaves waiting
// make the entries' fill plans for the bands, chunk by chunk.

constexpr int32_t MAX_CHUNKS = 1024;

struct Chunk {
  int16_t object;
  int32_t first, end;  // vertices or polygons
  int32_t offset;      // where its entries start in the draw list
  int32_t joined;      // where the join puts its keys
  // What a polygon chunk leaves for the join:
  int32_t count;            // entries
  int32_t leading_details;  // entries before the first non-detail one: read previous_depth
  bool anchored;            // has an entry that is not a detail polygon
  float last_depth;         // previous_depth after its last entry
  // Its entries that read the last flat shade before its first flat one sets it: they lie
  // in first_taker .. end_takers - 1 (none when the two are equal).
  int32_t first_taker, end_takers;
  bool flat_seen;
  int32_t last_flat_shade;
  bool face_turned;  // its flat shading used the object's own matrix
};

struct ChunkedPass {
  RenderContext* context;
  int32_t levels;
  bool indices;
  ObjectWork objects[MAX_SCENE_OBJECTS];
  Chunk vertex_chunks[MAX_CHUNKS];
  int32_t vertex_chunk_count;
  Chunk polygon_chunks[MAX_CHUNKS];
  int32_t polygon_chunk_count;
  ClipScratch scratch[MAX_RENDER_THREADS];  // the plans' clipping, one for each thread
};

ChunkedPass chunked;

bool chunked_pass_fits(const RenderContext& c) {
  if (thread_pool_size() < 2) return false;
  int64_t elements = 0, polygons = 0;
  for (int16_t i = 0; i < c.object_count; ++i) {
    const Object3D& o = *c.objects[i];
    // An object attached twice would have its polygons written by two chunks at once.
    for (int16_t j = 0; j < i; ++j) {
      if (c.objects[j] == &o) return false;
    }
    if (o.vertex_count < 0 || o.polygon_count < 0) return false;
    elements += int64_t{o.vertex_count} + o.polygon_count;
    polygons += o.polygon_count;
  }
  // Where the list cannot take every polygon, the whole pass decides which ones it drops.
  return elements >= render_split.chunked_pass_min && polygons <= c.draw_capacity;
}

// What the chunks of one object need: its vertex work's matrices, and a copy of its own
// transform converted, by which the shading turns face normals (only the join marks the
// object's own transform as converted, where the whole pass would have).
void prepare_object(ObjectWork& w, Object3D& o) {
  prepare_view(w, o);
  Transform face = o.transform;
  transform_prepare_fixed_of(face);
  std::memcpy(w.face, face.fixed, sizeof w.face);
}

void vertex_chunk(const Chunk& ch) {
  transform_vertices(chunked.objects[ch.object], *chunked.context, ch.first, ch.end);
}

// Chunks of at least `minimum` elements, few enough for the chunk table.
int32_t chunk_size(int64_t total, int32_t minimum) {
  constexpr int64_t room = MAX_CHUNKS - MAX_SCENE_OBJECTS;
  const int64_t fit = (total + room - 1) / room;
  if (minimum < 1) minimum = 1;
  return static_cast<int32_t>(fit > minimum ? fit : minimum);
}

// The pixel rows an entered polygon reaches, for the drawing on the pool, while its screen
// points are at hand: exact when it lies inside the window; one that reaches past an edge
// is marked to be clipped first, and its rows are those of its clipped shape.
void note_rows(const Object3D& o, const Polygon& p, uint16_t k, DrawListEntry& e) {
  if (p.clip_state != 0) {
    e.top_row = 1;  // a point outside the window draws nothing
    e.bottom_row = k > 1 ? ENTRY_NEEDS_CLIPPING : 0;
    return;
  }
  int32_t top = o.screen_points[p.indices[0]][1], bottom = top;
  for (uint16_t i = 1; i < k; ++i) {
    const int32_t y = o.screen_points[p.indices[i]][1];
    top = y < top ? y : top;
    bottom = y > bottom ? y : bottom;
  }
  // Inside the window, whose rows fit 15 bits.
  e.top_row = static_cast<uint16_t>(top >> 4);
  e.bottom_row = static_cast<uint16_t>(bottom >> 4);
}

void polygon_chunk(Chunk& ch) {
  const ObjectWork& w = chunked.objects[ch.object];
  Object3D& o = *w.object;
  const RenderContext& c = *chunked.context;
  DrawListEntry* out = draw_entered(c) + ch.offset;
  uint64_t* keys = entered_keys(c) + ch.offset;
  FaceTurn turn;
  turn.object = &o;
  turn.load(w.face);
  bool visible = false;
  float previous_depth = 0.0f;  // until the chunk's first non-detail entry: replaced in the join
  int32_t carried = 0;          // likewise until its first flat shade
  int32_t count = 0, leading = 0, first_taker = -1, end_takers = 0;
  bool anchored = false, flat_seen = false;
  for (int32_t pi = ch.first; pi < ch.end; ++pi) {
    Polygon& p = o.polygons[pi];
    const uint16_t k = vertex_count_of(p);
    visible = polygon_visible(o, p, k, visible);
    if (!visible) continue;
    const int state = polygon_clip_state(o, p, k);
    if (state < 0) {
      if (!(p.flags & POLY_DETAIL)) visible = false;
      continue;
    }
    p.clip_state = static_cast<uint8_t>(state);
    double q;
    if (p.flags & POLY_DETAIL) {
      q = detail_depth(previous_depth);
      if (!anchored) ++leading;
    } else {
      q = polygon_mean_depth(o, p, k);
      anchored = true;
    }
    previous_depth = static_cast<float>(q);
    out[count].depth = truncate_depth(q);
    keys[count] = depth_key(out[count].depth, static_cast<uint32_t>(ch.offset + count));
    note_rows(o, p, k, out[count]);
    out[count].polygon = &p;
    if (!flat_seen && gives_flat_shade(p)) {
      flat_seen = true;
    } else if (!flat_seen && takes_flat_shade(p)) {
      if (first_taker < 0) first_taker = count;
      end_takers = count + 1;
    }
    shade_polygon_level(p, chunked.levels, carried, turn);
    if (chunked.indices) shade_polygon_index(p, chunked.levels);
    ++count;
  }
  ch.count = count;
  ch.leading_details = leading;
  ch.anchored = anchored;
  ch.last_depth = previous_depth;
  ch.first_taker = first_taker < 0 ? 0 : first_taker;
  ch.end_takers = end_takers;
  ch.flat_seen = flat_seen;
  ch.last_flat_shade = carried;
  ch.face_turned = turn.used;
}

// The plans of a chunk's entries, packed into the chunk's stretch of the plan store.
void plan_chunk(const Chunk& ch, ClipScratch& scratch) {
  const RenderContext& c = *chunked.context;
  DrawListEntry* entries = draw_entered(c) + ch.offset;
  uint32_t* plan_refs = draw_plan_refs(c) + ch.offset;
  const size_t store_first = DRAW_PLAN_BUDGET * static_cast<size_t>(ch.offset);
  const size_t store_end = store_first + DRAW_PLAN_BUDGET * static_cast<size_t>(ch.end - ch.first);
  size_t used = store_first;
  for (int32_t i = 0; i < ch.count; ++i) {
    FillPlan& slot = *reinterpret_cast<FillPlan*>(draw_plan_store(c) + used);
    plan_refs[i] = static_cast<uint32_t>(used / 8);
    used += plan_polygon(c, *entries[i].polygon, entries[i], slot, store_end - used, scratch);
  }
}

void vertex_item(void*, int32_t index, int) {
  vertex_chunk(chunked.vertex_chunks[index]);
}

void polygon_item(void*, int32_t index, int) {
  polygon_chunk(chunked.polygon_chunks[index]);
}

// A chunk's keys to their place in the sort's array.
void gather_item(void*, int32_t index, int) {
  const Chunk& ch = chunked.polygon_chunks[index];
  const RenderContext& c = *chunked.context;
  std::memcpy(draw_keys(c) + ch.joined, entered_keys(c) + ch.offset, sizeof(uint64_t) * ch.count);
}

void plan_item(void*, int32_t index, int worker) {
  plan_chunk(chunked.polygon_chunks[index], chunked.scratch[worker]);
}

Chunk chunk_of(int16_t object, int32_t first, int32_t end, int32_t offset) {
  Chunk ch{};
  ch.object = object;
  ch.first = first;
  ch.end = end;
  ch.offset = offset;
  return ch;
}

void plan_chunks(RenderContext& c) {
  int64_t vertices = 0, polygons = 0;
  for (int16_t i = 0; i < c.object_count; ++i) {
    vertices += c.objects[i]->vertex_count;
    polygons += c.objects[i]->polygon_count;
  }
  const int32_t vertex_step = chunk_size(vertices, render_split.vertex_chunk);
  const int32_t polygon_step = chunk_size(polygons, render_split.polygon_chunk);
  int32_t nv = 0, np = 0, offset = 0;
  for (int16_t i = 0; i < c.object_count; ++i) {
    const Object3D& o = *c.objects[i];
    for (int32_t a = 0; a < o.vertex_count; a += vertex_step) {
      const int32_t end = o.vertex_count - a > vertex_step ? a + vertex_step : o.vertex_count;
      chunked.vertex_chunks[nv++] = chunk_of(i, a, end, 0);
    }
    for (int32_t a = 0; a < o.polygon_count;) {
      int32_t end = o.polygon_count - a > polygon_step ? a + polygon_step : o.polygon_count;
      while (end < o.polygon_count && (o.polygons[end].flags & POLY_DETAIL)) ++end;
      chunked.polygon_chunks[np++] = chunk_of(i, a, end, offset + a);
      a = end;
    }
    offset += o.polygon_count;
  }
  chunked.vertex_chunk_count = nv;
  chunked.polygon_chunk_count = np;
}

// Joins the chunks in order: finishes what read a value handed across chunks and says where
// each chunk's keys go. The entries stay where their chunks entered them; the keys say where.
void join_chunks(RenderContext& c) {
  float previous_depth = 0.0f;
  int32_t carried = 0;
  FaceTurn unused;  // a detail polygon's shade never turns a normal
  int32_t total = 0;
  uint64_t* keys = entered_keys(c);
  for (int32_t ci = 0; ci < chunked.polygon_chunk_count; ++ci) {
    Chunk& ch = chunked.polygon_chunks[ci];
    DrawListEntry* entries = draw_entered(c) + ch.offset;
    for (int32_t i = 0; i < ch.leading_details; ++i) {
      const double q = detail_depth(previous_depth);
      previous_depth = static_cast<float>(q);
      entries[i].depth = truncate_depth(q);
      keys[ch.offset + i] = depth_key(entries[i].depth, static_cast<uint32_t>(ch.offset + i));
    }
    if (ch.anchored) previous_depth = ch.last_depth;
    for (int32_t i = ch.first_taker; i < ch.end_takers; ++i) {
      Polygon& p = *entries[i].polygon;
      if (!takes_flat_shade(p)) continue;
      shade_polygon_level(p, chunked.levels, carried, unused);
      if (chunked.indices) shade_polygon_index(p, chunked.levels);
    }
    if (ch.flat_seen) carried = ch.last_flat_shade;
    if (ch.face_turned) transform_prepare_fixed_of(chunked.objects[ch.object].object->transform);
    ch.joined = total;
    total += ch.count;
  }
  c.draw_count = total;
}

constexpr int32_t ORDER_CHUNK = 4096;

// Puts a chunk of the list in order, its keys turned into the references of its plans.
void order_item(void* data, int32_t index, int) {
  const RenderContext& c = *static_cast<const RenderContext*>(data);
  const int32_t first = index * ORDER_CHUNK;
  const int32_t end = c.draw_count - first < ORDER_CHUNK ? c.draw_count : first + ORDER_CHUNK;
  uint64_t* keys = draw_keys(c);
  const DrawListEntry* entered = draw_entered(c);
  const uint32_t* plan_refs = draw_plan_refs(c);
  for (int32_t i = first; i < end; ++i) {
    const uint32_t place = key_place(keys[i]);
    c.draw_list[i] = entered[place];
    keys[i] = (c.draw_list[i].top_row & ENTRY_PLANNED) ? plan_refs[place] : KEY_UNPLANNED;
  }
}

void chunked_pass(RenderContext& c) {
  chunked.context = &c;
  chunked.levels = render_shade_levels(c);
  chunked.indices = c.palette_active != 0;
  for (int16_t i = 0; i < c.object_count; ++i) prepare_object(chunked.objects[i], *c.objects[i]);
  plan_chunks(c);
  thread_pool_run(vertex_item, nullptr, chunked.vertex_chunk_count);
  thread_pool_run(polygon_item, nullptr, chunked.polygon_chunk_count);
  join_chunks(c);
  thread_pool_run(gather_item, nullptr, chunked.polygon_chunk_count);
  // The plans need the shades the join hands on, and nothing of the order: they are made
  // by the threads that the sort leaves waiting.
  sort_keys_threaded(draw_keys(c), c.draw_count, plan_item, chunked.polygon_chunk_count);
  thread_pool_run(order_item, &c, (c.draw_count + ORDER_CHUNK - 1) / ORDER_CHUNK);
  draw_list_rows_noted = &c;
}

}  // namespace

const RenderContext* draw_list_rows_noted = nullptr;

void render_set_clip_window(const RenderContext& c) {
  clip_window = {0, c.view_width - 1, 0, c.view_height - 1, Z_NEAR, Z_FAR};
}

void render_prepare(RenderContext& context) {
  context.draw_count = 0;
  transform_push();
  render_set_clip_window(context);
  draw_list_rows_noted = nullptr;
  if (chunked_pass_fits(context)) {
    thread_pool_hold(true);  // let go when the frame has been drawn
    chunked_pass(context);
    transform_pop();
    return;
  }
  float previous_depth = 0.0f;
  for (int16_t i = 0; i < context.object_count; ++i) {
    Object3D& o = *context.objects[i];
    transform_object(context, o);
    enter_polygons(context, o, previous_depth);
  }
  if (context.draw_count > 0) {
    shade_entries(context, draw_entered(context), context.draw_count);
    sort_keys(draw_keys(context), context.draw_count);
    put_in_order(context, 0, context.draw_count);
  }
  transform_pop();
}
