#pragma once
// Model import: every format the Assimp library reads (OBJ, PLY, STL, OFF, glTF, 3DS,
// Collada and more) made into an Object3D along the path the GEO and GEM loaders take, with
// the same splitting, normals, shading bits and results. The model is centred and scaled to
// a standard size, framed by two unused vertices so that the viewer's first view shows it
// whole at every turn, coloured from its materials, vertex colours or textures with the
// nearest GEO colours, cut where the loader would split it, and simplified when it has more
// vertices or polygons than an object can hold. The only component that uses Assimp.

#include <cstdint>

#include "import/import_mesh.h"
#include "model/object.h"

constexpr int32_t IMPORT_MAX_VERTICES = 65535;  // the object files count in 16 bits
constexpr int32_t IMPORT_MAX_POLYGONS = 65535;
constexpr double IMPORT_EXTENT = 200.0;       // the largest side in file units (x 100 when loaded)
constexpr uint8_t IMPORT_DEFAULT_COLOUR = 7;  // the grey of a model that gives no colour

struct ImportOptions {
  int colour = -1;               // 1..15 paints every face that colour; -1 keeps the file's colours
  bool flip = false;             // turns every face the other way
  bool simplify = true;          // false: a model larger than an object can be is refused
  ImportUp up = IMPORT_UP_NONE;  // the model's axis that points up; NONE: as the file says
};

struct ImportReport {
  int32_t fanned;            // convex faces of more than 9 corners, cut into fans
  int32_t cut;               // faces that were not flat and convex, cut into triangles
  int32_t dropped;           // faces left with fewer than 3 distinct corners
  int32_t paired;            // pairs of triangles joined into quads to fit the polygon limit
  int32_t subdivision;       // textured faces cut n x n to show their texture (0 or 1: not cut)
  int32_t textures_unread;   // textures that could not be decoded: their material colour shows
  bool turned;               // a closed model that faced inward, turned outward
  int64_t triangles_before;  // when the model was simplified, its triangles before and after;
  int64_t triangles_after;   // both 0 when it was not
};

// Reads the model at path into mesh (released first), shaped and framed as the object will
// be: what zolt-import writes. A LOAD_ result (model/loader.h): LOAD_CANNOT_OPEN with errno
// set, LOAD_NO_MEMORY, LOAD_UNREADABLE with load_error_detail() saying why.
int import_mesh(ImportMesh& mesh, const char* path, const ImportOptions& options,
                ImportReport* report);
// import_mesh, then the object as the GEO loader makes it of the file zolt-import writes. A
// failed import leaves the object reset and empty.
int import_object(Object3D& object, const char* path, const ImportOptions& options,
                  ImportReport* report);
// The object of a mesh, as load_geo reads it from its GEO text; LOAD_OK or LOAD_NO_MEMORY.
int import_build_object(Object3D& object, const ImportMesh& mesh);
