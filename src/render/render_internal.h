#pragma once
// The stages of the renderer, shared by its files and reachable by tests: the frame
// pass (transform, projection, depth sort, shading) and the drawing of one polygon.

#include <cstddef>
#include <cstdint>

#include "render/clip.h"
#include "render/fill.h"
#include "render/render.h"
#include "render/thread_pool.h"

// The corners of a polygon that the renderer reads: vertex_count, at most
// MAX_POLYGON_VERTICES.
inline uint16_t vertex_count_of(const Polygon& p) {
  return p.vertex_count < MAX_POLYGON_VERTICES ? p.vertex_count : MAX_POLYGON_VERTICES;
}

// Transforms points by the current transform's fixed-point matrix, with translation.
void transform_points(int32_t (*out)[3], const int32_t (*in)[3], int32_t count);
// Turns normals by the current transform's fixed-point matrix, without translation.
void rotate_normals(int16_t (*out)[3], const int16_t (*in)[3], int32_t count);
// Projects points with z >= near to the screen; nearer points keep their screen point.
void project_points(int32_t (*out)[2], const int32_t (*in)[3], int32_t focal_x, int32_t focal_y,
                    int32_t centre_x, int32_t centre_y, int32_t near, int32_t count);
// The sort key of an entry: its depth, and its place in the list that is being sorted.
inline uint64_t depth_key(int32_t depth, uint32_t place) {
  return (uint64_t{static_cast<uint32_t>(depth) ^ 0x80000000u} << 32) | place;
}
inline uint32_t key_place(uint64_t key) {
  return static_cast<uint32_t>(key);
}
// Sorts keys by ascending depth alone with the renderer's own quicksort (it fixes the
// order of ties).
void sort_keys(uint64_t* keys, int32_t count);
// The same sort on the worker pool, parts handed from thread to thread: the same order as
// sort_keys. The items 0 .. fillers - 1 of `filler`, work of the frame that needs nothing
// of the order, are done on the way by the threads that find no part to sort.
void sort_keys_threaded(uint64_t* keys, int32_t count, PoolItem filler, int32_t fillers);
// The depth sort's storage behind the draw list, in the same block: a key for every entry,
// and the entries of the frame as they are entered, before the sort puts them in order.
inline uint64_t* draw_keys(const RenderContext& c) {
  return reinterpret_cast<uint64_t*>(c.draw_list + c.draw_capacity);
}
inline DrawListEntry* draw_entered(const RenderContext& c) {
  return reinterpret_cast<DrawListEntry*>(draw_keys(c) + c.draw_capacity);
}
// The pass on the pool enters the keys of its chunks here, in the list's own storage
// (unused until the list is put in order), and gathers them after the join.
inline uint64_t* entered_keys(const RenderContext& c) {
  return reinterpret_cast<uint64_t*>(c.draw_list);
}
// The pass on the pool also works out each entry's fill for the bands (a fill plan), once
// however many bands draw it. A chunk of the pass packs its plans one after another into
// its own stretch of the plan store, DRAW_PLAN_BUDGET bytes for each of its polygons from
// the place of its first: its culled polygons leave room for the others (a plan that finds
// the stretch full is not made). An entry's plan is found from its place as entered
// through draw_plan_refs.
constexpr size_t DRAW_PLAN_BUDGET = 96;
inline unsigned char* draw_plan_store(const RenderContext& c) {
  return reinterpret_cast<unsigned char*>(draw_entered(c) + c.draw_capacity);
}
// Where each entered entry's plan starts in the plan store, in units of 8 bytes.
inline uint32_t* draw_plan_refs(const RenderContext& c) {
  return reinterpret_cast<uint32_t*>(draw_plan_store(c) + DRAW_PLAN_BUDGET * c.draw_capacity);
}
inline const FillPlan& draw_plan_at(const RenderContext& c, uint64_t ref) {
  return *reinterpret_cast<const FillPlan*>(draw_plan_store(c) + 8 * ref);
}
// After the pass on the pool has put the list in order, the keys hold the plans of the
// entries in drawing order instead: the plan's reference, or this bit for an entry drawn
// without one.
constexpr uint64_t KEY_UNPLANNED = uint64_t{1} << 63;
// Bytes of the draw list's block for `entries` entries.
constexpr size_t DRAW_BYTES_PER_ENTRY =
    2 * sizeof(DrawListEntry) + sizeof(uint64_t) + DRAW_PLAN_BUDGET + sizeof(uint32_t);
// Works out the plan of an entered polygon into `room` bytes at `slot` (8-byte aligned) and
// notes in the entry the rows it reaches, with ENTRY_PLANNED: the bytes it takes. Or leaves
// the entry as it is and returns 0: an outline, a line or a point, or a plan larger than
// the room, is drawn by each band itself.
size_t plan_polygon(const RenderContext& context, const Polygon& polygon, DrawListEntry& entry,
                    FillPlan& slot, size_t room, ClipScratch& scratch);
// The Lambert level 0..top of a normal, for a light shining along (1, 1, 1).
int32_t shade_level(int32_t nx, int32_t ny, int32_t nz, int32_t top);
// The shade range L: the active palette's levels, or DEFAULT_SHADE_LEVELS before one.
int32_t render_shade_levels(const RenderContext& context);
// Computes the shades of the `count` entries, in order, then turns them into palette indices.
void shade_entries(const RenderContext& context, const DrawListEntry* entries, int32_t count);

// The face normal of a flat polygon turned by its own object's transform (never by the
// camera), with the turned matrix kept while the polygons belong to one object.
struct FaceTurn {
  const Object3D* object = nullptr;  // whose matrix m holds
  int32_t m[3][3];
  bool used = false;  // a normal has been turned

  // Takes the matrix of a fixed-point copy (its 16-bit elements).
  void load(const int32_t (*fixed)[4]);
  // The Lambert level 0..top of the polygon's turned normal; brings the fixed-point copy
  // of an object it meets for the first time up to date.
  int32_t level(const Polygon& p, int32_t top);
};

// The first shading pass for one polygon. `carried` is the last flat shade before it: a
// flat polygon sets it, a detail polygon takes it.
void shade_polygon_level(Polygon& p, int32_t levels, int32_t& carried, FaceTurn& turn);
// Which branch of shade_polygon_level a polygon takes, for passes that hand the carried
// shade across: a detail polygon that takes the last flat shade, and a flat one that sets it.
inline bool takes_flat_shade(const Polygon& p) {
  return (p.flags & POLY_DETAIL) && !(p.flags & (POLY_FIXED_COLOUR | POLY_SHADING_MASK));
}
inline bool gives_flat_shade(const Polygon& p) {
  return !(p.flags & (POLY_DETAIL | POLY_FIXED_COLOUR | POLY_SHADING_MASK));
}
// The second pass for one polygon: its levels become palette indices.
void shade_polygon_index(Polygon& p, int32_t levels);
// The context whose draw list the last render_prepare left with the rows and the fill plan
// of every entry noted (the pass on the pool does); null after a pass on one thread.
extern const RenderContext* draw_list_rows_noted;
// Sets clip_window to the viewport, z from Z_NEAR to Z_FAR.
void render_set_clip_window(const RenderContext& context);
// Clips and fills one polygon of the draw list into the target.
void draw_polygon(RenderContext& context, Polygon& polygon);
// Projects the view-space vertices of a clip polygon to the screen in place.
void project_clip_polygon(const RenderContext& context, ClipPolygon& polygon);

// Where the frame pass starts to share its work with the worker pool, and how finely it
// cuts it: below these sizes the hand-over costs more than it saves. Tests shrink them to
// reach the boundaries between chunks and bands with small objects.
struct RenderSplit {
  int64_t chunked_pass_min;   // vertices + polygons of the frame
  int32_t vertex_chunk;       // vertices
  int32_t polygon_chunk;      // polygons; a chunk grows to take its last polygon's details
  int32_t threaded_sort_min;  // entries
  int32_t sort_hand_on_min;   // a part this large is partitioned and half of it handed on
  int32_t banded_draw_min;    // entries
  int32_t bin_chunk;          // entries, a multiple of 64 up to MAX_BIN_CHUNK
  int32_t band_rows;          // rows, at least 1
};

constexpr int32_t MAX_BIN_CHUNK = 4096;
constexpr RenderSplit RENDER_SPLIT_DEFAULT = {12000, 1024, 1024, 16384, 1024, 1500, 1024, 4};
extern RenderSplit render_split;
