// The mesh stream, built, encoded and decoded. Every number of the stream is little-endian,
// as the machines ZOLT runs on keep them: the builder's lists are written as they lie in
// memory, and the decoder copies each field out of the bytes, which need not be aligned.

#include "import/mesh_stream.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "import/import.h"
#include "model/loader.h"

static_assert(std::endian::native == std::endian::little, "the stream is little-endian");
static_assert(sizeof(Vec3d) == 24 && sizeof(LinearRgb) == 12, "records laid out as the stream");

namespace {

constexpr uint8_t MAGIC[4] = {'Z', 'M', 'S', 'H'};
constexpr size_t COLOUR_BYTES = 12;
constexpr size_t VERTEX_BYTES = 24;

uint64_t colour_hash(const LinearRgb& c) {
  uint32_t bits[3];
  std::memcpy(bits, &c, sizeof bits);
  uint64_t h = 0x9E3779B97F4A7C15u;
  for (uint32_t b : bits) h = (h ^ b) * 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 29);
}

bool same_colour(const LinearRgb& a, const LinearRgb& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Components in 0..1, a value that is not a number as 0: the stream carries only these.
float component(float v) {
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Makes the colour table `size` slots long (a power of two) and places every colour again.
bool rebuild_colours(MeshStreamBuilder& builder, int64_t size) {
  ImportBuffer<uint64_t> slots;
  if (!slots.resize(size)) return false;
  const uint64_t mask = static_cast<uint64_t>(size - 1);
  for (int64_t c = 0; c < builder.colours.count; ++c) {
    uint64_t at = colour_hash(builder.colours[c]) & mask;
    while (slots[static_cast<int64_t>(at)] != 0) at = (at + 1) & mask;
    slots[static_cast<int64_t>(at)] = static_cast<uint64_t>(c + 1);
  }
  slots.move_to(builder.colour_slots);
  return true;
}

void put32(uint8_t* at, uint32_t v) {
  std::memcpy(at, &v, 4);
}

// The stream's bytes, read front to back; every read is checked against what is left.
struct Reader {
  const uint8_t* at;
  size_t left;

  bool u32(uint32_t& v) {
    if (left < 4) return false;
    std::memcpy(&v, at, 4);
    at += 4;
    left -= 4;
    return true;
  }
  // A count of records of `bytes` each that must all be there.
  bool count(uint32_t& n, size_t bytes) { return u32(n) && n <= left / bytes; }
  const uint8_t* take(size_t bytes) {
    const uint8_t* p = at;
    at += bytes;
    left -= bytes;
    return p;
  }
};

int damaged() {
  load_set_error_detail("damaged file");
  return LOAD_UNREADABLE;
}

int decode_refusal(Reader& in) {
  uint32_t result, error, length;
  if (!in.u32(result) || !in.u32(error) || !in.u32(length) || length > MESH_STREAM_REASON_MAX ||
      length != in.left)
    return damaged();
  const auto r = static_cast<int32_t>(result);
  if (r != LOAD_CANNOT_OPEN && r != LOAD_NO_MEMORY && r != LOAD_UNREADABLE) return damaged();
  char reason[MESH_STREAM_REASON_MAX + 1];
  std::memcpy(reason, in.take(length), length);
  reason[length] = '\0';
  if (std::memchr(reason, '\0', length) != nullptr) return damaged();
  load_set_error_detail(reason);
  errno = static_cast<int>(error);
  return r;
}

// The colours, each the GEO colour nearest to it, matched once; a LOAD_ result.
int decode_colours(Reader& in, const ImportOptions& options, ImportBuffer<uint8_t>& geo) {
  uint32_t count;
  if (!in.count(count, COLOUR_BYTES)) return damaged();
  if (!geo.resize(count)) return LOAD_NO_MEMORY;
  const uint8_t* bytes = in.take(size_t{count} * COLOUR_BYTES);
  for (uint32_t c = 0; c < count; ++c) {
    LinearRgb colour;
    std::memcpy(&colour, bytes + size_t{c} * COLOUR_BYTES, sizeof colour);
    if (!std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b))
      return damaged();
    colour = {component(colour.r), component(colour.g), component(colour.b)};
    geo[c] = options.colour >= 0 ? static_cast<uint8_t>(options.colour)
                                 : static_cast<uint8_t>(nearest_geo_colour(colour));
  }
  return LOAD_OK;
}

struct Decoding {
  uint8_t default_colour;  // of a face without a colour of its own
  const uint8_t* vertex_bytes;
  uint32_t vertex_count;
  ImportBuffer<int32_t> merged;  // the mesh's vertex of each of the stream's, -1 before
  ImportBuffer<int32_t> corners;
  PositionIndex index;
};

// The mesh's vertex for the stream's vertex v, merged by position the first time; -1 for a
// coordinate that is not finite, -2 when out of memory.
int32_t merged_vertex(Decoding& d, ImportMesh& mesh, uint32_t v) {
  int32_t& merged = d.merged[v];
  if (merged >= 0) return merged;
  Vec3d p;
  std::memcpy(&p, d.vertex_bytes + size_t{v} * VERTEX_BYTES, sizeof p);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return -1;
  merged = mesh_vertex_at(mesh, d.index, p);
  return merged >= 0 ? merged : -2;
}

// One face: LOAD_OK, or LOAD_UNREADABLE for a damaged one, LOAD_NO_MEMORY.
int decode_face(Reader& in, Decoding& d, const ImportBuffer<uint8_t>& geo, ImportMesh& mesh,
                ImportReport& report) {
  uint32_t colour, count;
  if (!in.u32(colour) || !in.count(count, 4) || count == 0) return damaged();
  if (colour != MESH_STREAM_DEFAULT_COLOUR && colour >= static_cast<uint64_t>(geo.count))
    return damaged();
  if (!d.corners.resize(count)) return LOAD_NO_MEMORY;
  const uint8_t* words = in.take(size_t{count} * 4);
  int64_t n = 0;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t v;
    std::memcpy(&v, words + size_t{k} * 4, 4);
    if (v >= d.vertex_count) return damaged();
    const int32_t m = merged_vertex(d, mesh, v);
    if (m == -1) return damaged();
    if (m < 0) return LOAD_NO_MEMORY;
    if (n > 0 && d.corners[n - 1] == m) continue;
    d.corners[n++] = m;
  }
  while (n > 1 && d.corners[0] == d.corners[n - 1]) --n;
  if (count >= 3 && n < 3) {
    ++report.dropped;
    return LOAD_OK;
  }
  const uint8_t c = colour == MESH_STREAM_DEFAULT_COLOUR ? d.default_colour : geo[colour];
  return mesh_add_face(mesh, d.corners.data, static_cast<int32_t>(n), c, report) ? LOAD_OK
                                                                                 : LOAD_NO_MEMORY;
}

}  // namespace

int32_t mesh_stream_vertex(MeshStreamBuilder& builder, const Vec3d& p) {
  return mesh_vertex_at(builder.mesh, builder.index, p);
}

int64_t mesh_stream_colour(MeshStreamBuilder& builder, LinearRgb colour) {
  colour = {component(colour.r), component(colour.g), component(colour.b)};
  if (2 * (builder.colours.count + 1) > builder.colour_slots.count) {
    int64_t size = 256;
    while (size < 2 * (builder.colours.count + 1)) size *= 2;
    if (!rebuild_colours(builder, size)) return -1;
  }
  const uint64_t mask = static_cast<uint64_t>(builder.colour_slots.count - 1);
  uint64_t at = colour_hash(colour) & mask;
  for (;; at = (at + 1) & mask) {
    const uint64_t slot = builder.colour_slots[static_cast<int64_t>(at)];
    if (slot == 0) break;
    if (same_colour(builder.colours[static_cast<int64_t>(slot - 1)], colour))
      return static_cast<int64_t>(slot - 1);
  }
  if (builder.colours.count >= MESH_STREAM_DEFAULT_COLOUR - 1 || !builder.colours.push(colour))
    return -1;
  builder.colour_slots[static_cast<int64_t>(at)] = static_cast<uint64_t>(builder.colours.count);
  return builder.colours.count - 1;
}

bool mesh_stream_face(MeshStreamBuilder& builder, uint32_t colour, const int32_t* corners,
                      int64_t count) {
  if (count < 1 || count > UINT32_MAX / 4 || builder.face_count == UINT32_MAX) return false;
  ImportBuffer<uint32_t>& words = builder.faces;
  const int64_t needed = words.count + 2 + count;
  if (needed > words.capacity && !words.reserve(needed + needed / 2)) return false;
  words[words.count++] = colour;
  words[words.count++] = static_cast<uint32_t>(count);
  for (int64_t k = 0; k < count; ++k) words[words.count++] = static_cast<uint32_t>(corners[k]);
  ++builder.face_count;
  return true;
}

size_t mesh_stream_pieces(const MeshStreamBuilder& builder, MeshStreamScratch& scratch,
                          MeshStreamPiece (&pieces)[MESH_STREAM_PIECES]) {
  const int64_t colours = builder.colours.count, vertices = builder.mesh.vertices.count;
  if (colours > UINT32_MAX || vertices > UINT32_MAX) return 0;
  const size_t colour_bytes = static_cast<size_t>(colours) * COLOUR_BYTES;
  const size_t vertex_bytes = static_cast<size_t>(vertices) * VERTEX_BYTES;
  const size_t face_bytes = static_cast<size_t>(builder.faces.count) * 4;
  const size_t body = 16 + colour_bytes + 4 + vertex_bytes + 4 + face_bytes;
  uint8_t* h = scratch.header;
  std::memcpy(h, MAGIC, 4);
  const uint16_t version = MESH_STREAM_VERSION, kind = MESH_STREAM_MESH;
  std::memcpy(h + 4, &version, 2);
  std::memcpy(h + 6, &kind, 2);
  const uint64_t length = body;
  std::memcpy(h + 8, &length, 8);
  put32(h + 16, builder.up);
  put32(h + 20, builder.subdivision);
  put32(h + 24, builder.textures_unread);
  put32(h + 28, static_cast<uint32_t>(colours));
  put32(scratch.vertex_count, static_cast<uint32_t>(vertices));
  put32(scratch.face_count, builder.face_count);
  pieces[0] = {scratch.header, sizeof scratch.header};
  pieces[1] = {builder.colours.data, colour_bytes};
  pieces[2] = {scratch.vertex_count, 4};
  pieces[3] = {builder.mesh.vertices.data, vertex_bytes};
  pieces[4] = {scratch.face_count, 4};
  pieces[5] = {builder.faces.data, face_bytes};
  pieces[6] = pieces[7] = {nullptr, 0};
  return MESH_STREAM_HEADER_BYTES + body;
}

bool mesh_stream_encode(const MeshStreamBuilder& builder, ImportBuffer<uint8_t>& out) {
  MeshStreamScratch scratch;
  MeshStreamPiece pieces[MESH_STREAM_PIECES];
  const size_t size = mesh_stream_pieces(builder, scratch, pieces);
  if (size == 0 || !out.resize(static_cast<int64_t>(size))) return false;
  size_t at = 0;
  for (const MeshStreamPiece& piece : pieces) {
    if (piece.size == 0) continue;
    std::memcpy(out.data + at, piece.bytes, piece.size);
    at += piece.size;
  }
  return true;
}

bool mesh_stream_encode_refusal(ImportBuffer<uint8_t>& out, int result, int error,
                                const char* reason) {
  size_t length = std::strlen(reason);
  if (length > MESH_STREAM_REASON_MAX) {
    length = MESH_STREAM_REASON_MAX;
    while (length > 0 && (static_cast<uint8_t>(reason[length]) & 0xC0) == 0x80) --length;
  }
  if (!out.resize(static_cast<int64_t>(MESH_STREAM_HEADER_BYTES + 12 + length))) return false;
  uint8_t* h = out.data;
  std::memcpy(h, MAGIC, 4);
  const uint16_t version = MESH_STREAM_VERSION, kind = MESH_STREAM_REFUSAL;
  std::memcpy(h + 4, &version, 2);
  std::memcpy(h + 6, &kind, 2);
  const uint64_t body = 12 + length;
  std::memcpy(h + 8, &body, 8);
  put32(h + 16, static_cast<uint32_t>(result));
  put32(h + 20, static_cast<uint32_t>(error));
  put32(h + 24, static_cast<uint32_t>(length));
  std::memcpy(h + 28, reason, length);
  return true;
}

bool mesh_stream_whole(const uint8_t* stream, size_t size) {
  if (size < MESH_STREAM_HEADER_BYTES || std::memcmp(stream, MAGIC, 4) != 0) return false;
  uint64_t body;
  std::memcpy(&body, stream + 8, 8);
  return body == size - MESH_STREAM_HEADER_BYTES;
}

namespace {

int decode(const uint8_t* stream, size_t size, const ImportOptions& options, ImportMesh& mesh,
           ImportReport& report) {
  if (!mesh_stream_whole(stream, size)) return damaged();
  uint16_t version, kind;
  std::memcpy(&version, stream + 4, 2);
  std::memcpy(&kind, stream + 6, 2);
  if (version != MESH_STREAM_VERSION) return damaged();
  Reader in{stream + MESH_STREAM_HEADER_BYTES, size - MESH_STREAM_HEADER_BYTES};
  if (kind == MESH_STREAM_REFUSAL) return decode_refusal(in);
  if (kind != MESH_STREAM_MESH) return damaged();
  uint32_t up, subdivision, textures_unread;
  if (!in.u32(up) || !in.u32(subdivision) || !in.u32(textures_unread) || up > 6 || subdivision == 0)
    return damaged();
  ImportBuffer<uint8_t> geo;
  Decoding d;
  d.default_colour =
      options.colour >= 0 ? static_cast<uint8_t>(options.colour) : IMPORT_DEFAULT_COLOUR;
  int result = decode_colours(in, options, geo);
  if (result != LOAD_OK) return result;
  if (!in.count(d.vertex_count, VERTEX_BYTES)) return damaged();
  d.vertex_bytes = in.take(size_t{d.vertex_count} * VERTEX_BYTES);
  if (!d.merged.resize(d.vertex_count)) return LOAD_NO_MEMORY;
  if (d.vertex_count > 0)
    std::memset(d.merged.data, 0xFF, sizeof(int32_t) * size_t{d.vertex_count});
  uint32_t faces;
  // A face takes at least 12 bytes: its colour, its count and one corner.
  if (!in.count(faces, 12)) return damaged();
  mesh.up = static_cast<ImportUp>(up);
  report.subdivision = static_cast<int32_t>(subdivision > 1 ? subdivision : 0);
  report.textures_unread = static_cast<int32_t>(textures_unread);
  for (uint32_t f = 0; f < faces && result == LOAD_OK; ++f)
    result = decode_face(in, d, geo, mesh, report);
  if (result == LOAD_OK && in.left != 0) return damaged();
  return result;
}

}  // namespace

int mesh_stream_decode(const uint8_t* stream, size_t size, const ImportOptions& options,
                       ImportMesh& mesh, ImportReport& report) {
  mesh.vertices.release();
  mesh.polygons.release();
  mesh.up = IMPORT_UP_NONE;
  const int result = decode(stream, size, options, mesh, report);
  if (result != LOAD_OK) {
    mesh.vertices.release();
    mesh.polygons.release();
  }
  return result;
}
