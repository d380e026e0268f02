#pragma once
// Model import: every format the Assimp library reads (OBJ, PLY, STL, OFF, glTF, 3DS,
// Collada and more) made into an Object3D along the path the GEO and GEM loaders take, with
// the same splitting, normals, shading bits and results. Assimp reads the file in a child
// process under limits (reader_process.h), which sends the model back as a mesh stream
// (mesh_stream.h); from the stream on, everything happens here: the model is centred and
// scaled to a standard size, framed by two unused vertices so that the viewer's first view
// shows it whole at every turn, coloured with the nearest GEO colours, cut where the loader
// would split it, and simplified when it has more vertices or polygons than an object can
// hold.

#include <cstddef>
#include <cstdint>

#include "import/import_mesh.h"
#include "model/object.h"

constexpr int32_t IMPORT_MAX_VERTICES = 65535;  // the object files count in 16 bits
constexpr int32_t IMPORT_MAX_POLYGONS = 65535;
constexpr double IMPORT_EXTENT = 200.0;       // the largest side in file units (x 100 when loaded)
constexpr uint8_t IMPORT_DEFAULT_COLOUR = 7;  // the grey of a model that gives no colour
// Seconds the reader may take: in the viewer, where Escape stops it sooner, and for a
// thumbnail, which a file manager makes of every model it shows.
constexpr int IMPORT_VIEWER_SECONDS = 30;
constexpr int IMPORT_THUMBNAIL_SECONDS = 10;

struct ImportOptions {
  int colour = -1;               // 1..15 paints every face that colour; -1 keeps the file's colours
  bool flip = false;             // turns every face the other way
  bool simplify = true;          // false: a model larger than an object can be is refused
  ImportUp up = IMPORT_UP_NONE;  // the model's axis that points up; NONE: as the file says
  int seconds = IMPORT_VIEWER_SECONDS;  // the longest the reader may take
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
// be: what zolt-import writes. The reader runs contained, and this waits for it. A LOAD_
// result (model/loader.h): LOAD_CANNOT_OPEN with errno set, LOAD_NO_MEMORY, LOAD_UNREADABLE
// with load_error_detail() saying why (the file's fault, or the reader's: "the reader ran out
// of memory (2 GiB)", "the reader stopped after 30 s", "the reader crashed").
int import_mesh(ImportMesh& mesh, const char* path, const ImportOptions& options,
                ImportReport* report);
// import_mesh, then the object as the GEO loader makes it of the file zolt-import writes. A
// failed import leaves the object reset and empty.
int import_object(Object3D& object, const char* path, const ImportOptions& options,
                  ImportReport* report);
// The object of a mesh, as load_geo reads it from its GEO text; LOAD_OK or LOAD_NO_MEMORY.
int import_build_object(Object3D& object, const ImportMesh& mesh);

// Keeps a reader started and waiting for the next model, so that a read does not wait for the
// reader to start (the viewer does; the tools, which read one model, do not). The readers are
// started by the thread that starts the reads (the calls above and import_begin), and die
// with it.
void import_keep_reader_ready(bool keep);

// The mesh of a mesh stream (decoded as untrusted bytes), shaped as import_mesh shapes it.
int import_mesh_from_stream(ImportMesh& mesh, const uint8_t* stream, size_t size,
                            const ImportOptions& options, ImportReport* report);
// The object of a mesh stream, as import_object makes it of the model the stream holds.
int import_object_from_stream(Object3D& object, const uint8_t* stream, size_t size,
                              const ImportOptions& options, ImportReport* report);

// A model imported in the background, for the viewer: the reader and the shaping run on a
// thread of their own, so the frames go on; a cancel kills the reader at once.
struct ImportJob;
// Starts importing the model at path; null when out of memory.
ImportJob* import_begin(const char* path, const ImportOptions& options);
// Whether the import has ended (successfully or not).
bool import_done(const ImportJob* job);
// Milliseconds since the import began.
int64_t import_elapsed_ms(const ImportJob* job);
// Waits until the import has ended.
void import_wait(ImportJob* job);
// The end of an ended import: its LOAD_ result, with the object moved into object (released
// by the caller), the report, errno and load_error_detail() as import_object leaves them. The
// job is freed.
int import_finish(ImportJob* job, Object3D& object, ImportReport* report);
// Gives the import up: its reader is killed and reaped at once; a shaping under way finishes on
// its thread and is thrown away. The job is freed.
void import_cancel(ImportJob* job);
// Waits for the imports given up whose shaping was still under way (before the program ends).
void import_wait_cancelled();
