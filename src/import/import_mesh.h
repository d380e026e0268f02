#pragma once
// The imported model between the model file and the object: vertices in file coordinates (x
// right, y up, z toward the viewer, as the object files hold them before the loader's x 100)
// and polygons of at most 9 corners with their GEO colour, and the steps that shape it.

#include <cstdint>

#include "import/buffer.h"
#include "import/up_axis.h"
#include "model/geometry.h"
#include "model/object.h"

struct ImportReport;

struct ImportPolygon {
  int32_t indices[MAX_POLYGON_VERTICES];
  uint8_t vertex_count;  // 1 (a point) to 9
  uint8_t colour;        // GEO colour 1..15
};

struct ImportMesh {
  ImportBuffer<Vec3d> vertices;
  ImportBuffer<ImportPolygon> polygons;
  ImportUp up = IMPORT_UP_NONE;  // the up axis the file states
};

// Finds vertices by position, so that corners at one position become one vertex.
struct PositionIndex {
  // A power of two long, 0 where free, else the vertex index + 1 in the low 32 bits and the
  // high 32 bits of its position's hash above, so most probes need not look at the vertex.
  ImportBuffer<uint64_t> slots;
};

// Room for `vertices` vertices in the index and the mesh, so none of them moves the others;
// false when out of memory.
bool mesh_reserve_vertices(ImportMesh& mesh, PositionIndex& index, int64_t vertices);
// The vertex at position p, appended when there is none yet; -1 when out of memory.
int32_t mesh_vertex_at(ImportMesh& mesh, PositionIndex& index, const Vec3d& p);
// Adds a face of any number of corners: up to 9 as it is, more cut into fans of at most 9
// around the first corner when it is convex, else into triangles. False when out of memory.
bool mesh_add_face(ImportMesh& mesh, const int32_t* corners, int32_t count, uint8_t colour,
                   ImportReport& report);

// Centres the model on the middle of its bounds and scales its largest side to `extent`,
// every coordinate a whole number of 1/10000: the object files print coordinates with four
// decimals, so a written file reads back as exactly these numbers.
void mesh_normalise(ImportMesh& mesh, double extent);
// Six times the volume the faces enclose: positive when they face outward.
double mesh_signed_volume(const ImportMesh& mesh);
// Turns every face the other way.
void mesh_turn_faces(ImportMesh& mesh);

// Turns faces so that each patch (the faces joined across sides that exactly two of them
// share) runs one way round: the way most of its area runs in the file, and outward where the
// patch is closed or nearly so (few open sides, small holes) and encloses a negative volume;
// report.turned says whether any patch was turned outward. False when out of memory.
bool mesh_orient_faces(ImportMesh& mesh, ImportReport& report);
// Cuts every polygon that the loader would split (not flat and convex, by the loader's own
// test on the coordinates it will read) into triangles covering it, so that the object loads
// with no split. False when out of memory.
bool mesh_cut_bad_polygons(ImportMesh& mesh, ImportReport& report);
// Joins pairs of neighbouring triangles of one colour into quads the loader keeps whole, fewest
// polygons first found; false when out of memory.
bool mesh_pair_triangles(ImportMesh& mesh, ImportReport& report);
// Drops the vertices no polygon uses, keeping the order of the others; false when out of memory.
bool mesh_drop_unused_vertices(ImportMesh& mesh);
// The two unused vertices that make the viewer's first view show the whole model at every turn
// (see import.cpp); after mesh_normalise.
bool mesh_add_frame(ImportMesh& mesh);
// Triangles the polygons make (n - 2 each; points and lines none).
int64_t mesh_triangle_count(const ImportMesh& mesh);

// Upright (import/up_axis.cpp).
// Turns the model by quarter turns so that its axis `up` points along +Y; IMPORT_UP_NONE and
// IMPORT_UP_POS_Y leave it as it is.
void mesh_turn_upright(ImportMesh& mesh, ImportUp up);
