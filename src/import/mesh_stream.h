#pragma once
// The mesh stream (docs/mesh-stream.md): the one message in which the model reader, a child
// process, hands a model back. The reader builds it (corners merged by position, colours in
// linear light kept once each) and sends it; the viewer decodes it as untrusted bytes, every
// count checked against the bytes left before anything is allocated for it, every index
// against its count, every number for being finite, into the import's mesh.

#include <cstddef>
#include <cstdint>

#include "import/buffer.h"
#include "import/colour_match.h"
#include "import/import_mesh.h"

struct ImportOptions;

constexpr uint16_t MESH_STREAM_VERSION = 1;
constexpr uint16_t MESH_STREAM_MESH = 1;
constexpr uint16_t MESH_STREAM_REFUSAL = 2;
constexpr size_t MESH_STREAM_HEADER_BYTES = 16;
constexpr size_t MESH_STREAM_REASON_MAX = 1024;  // the longest reason a refusal carries
constexpr uint32_t MESH_STREAM_DEFAULT_COLOUR = 0xFFFFFFFFu;  // a face of the default grey

// A model as the reader gathers it for the stream.
struct MeshStreamBuilder {
  ImportMesh mesh;  // its vertices only: corners at one position are one vertex
  PositionIndex index;
  ImportBuffer<LinearRgb> colours;
  ImportBuffer<uint64_t> colour_slots;  // finds a colour already kept: index + 1, 0 where free
  ImportBuffer<uint32_t> faces;         // per face: colour, corners, the corners' vertices
  uint32_t face_count = 0;
  uint32_t up = 0;  // the up axis the file states, in the stream's codes (0: none stated)
  uint32_t subdivision = 1;
  uint32_t textures_unread = 0;
};

// The vertex at position p, added when there is none there yet; -1 when out of memory.
int32_t mesh_stream_vertex(MeshStreamBuilder& builder, const Vec3d& p);
// The colour's number, kept the first time it is asked for; -1 when out of memory.
int64_t mesh_stream_colour(MeshStreamBuilder& builder, LinearRgb colour);
// Adds a face of `count` corners (vertices the builder gave) in colour `colour` (a number
// the builder gave, or MESH_STREAM_DEFAULT_COLOUR). False when out of memory.
bool mesh_stream_face(MeshStreamBuilder& builder, uint32_t colour, const int32_t* corners,
                      int64_t count);

// A piece of an encoded stream: the stream is these pieces one after the other, so a large
// model is written out without being copied into one block first.
struct MeshStreamPiece {
  const void* bytes;
  size_t size;
};
constexpr int MESH_STREAM_PIECES = 8;
// The pieces of the builder's mesh as a stream (valid while the builder is unchanged, and
// `scratch`, which holds the small fields, lives). Returns the total size, 0 when the model is
// too large for the format's counts.
struct MeshStreamScratch {
  uint8_t header[MESH_STREAM_HEADER_BYTES + 16];
  uint8_t vertex_count[4];
  uint8_t face_count[4];
};
size_t mesh_stream_pieces(const MeshStreamBuilder& builder, MeshStreamScratch& scratch,
                          MeshStreamPiece (&pieces)[MESH_STREAM_PIECES]);
// The builder's mesh as one stream in out; false when out of memory or too large.
bool mesh_stream_encode(const MeshStreamBuilder& builder, ImportBuffer<uint8_t>& out);
// A refusal: the load result, the errno of a file that could not be opened, and the reason
// (cut at a character's end to MESH_STREAM_REASON_MAX bytes). False when out of memory.
bool mesh_stream_encode_refusal(ImportBuffer<uint8_t>& out, int result, int error,
                                const char* reason);

// Whether the bytes are a whole stream as its header counts it: its magic, and exactly the
// body its header states after it (nothing else is checked: mesh_stream_decode does that).
bool mesh_stream_whole(const uint8_t* stream, size_t size);
// Decodes a stream into the mesh (released first): corners merged by position, a corner that
// repeats the one before dropped, faces cut as mesh_add_face cuts them, each colour the
// nearest GEO colour (or options.colour). A LOAD_ result (model/loader.h): LOAD_UNREADABLE
// with "damaged file" for a stream that fails a check; for a refusal, its result with
// load_error_detail() set to its reason and errno to its error.
int mesh_stream_decode(const uint8_t* stream, size_t size, const ImportOptions& options,
                       ImportMesh& mesh, ImportReport& report);
