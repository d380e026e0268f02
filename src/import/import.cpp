// The import: the file checked and read by Assimp, the scene made a mesh, the mesh shaped to
// what an object can be, and the object built from it as the GEO loader builds it.

#include "import/import.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "import/header_check.h"
#include "import/import_steps.h"
#include "import/model_folder.h"
#include "import/simplify.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "platform/mem.h"

namespace {

// The model's vertices, leaving room for the two frame vertices.
constexpr int64_t MODEL_MAX_VERTICES = IMPORT_MAX_VERTICES - 2;
// The head of a model file whose header is checked: a PLY header must end within it.
constexpr size_t HEADER_BYTES = 65536;
// Rounds of simplification before a model that will not come down is refused.
constexpr int SIMPLIFY_ROUNDS = 8;
// Each round aims this far below the limits, so that the next one is rarely needed.
constexpr double SIMPLIFY_MARGIN = 0.97;

bool is_regular_file(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A file as Assimp reads it, watched for reading that never ends: some of its readers keep
// reading at the end of a file that ends too early (a PLY header without "end_header" does
// it), which would hang the viewer. Many reads in a row that find nothing, or more reads than
// the file has bytes, end the import: Assimp's readers give up on an exception.
class WatchedStream : public Assimp::IOStream {
 public:
  explicit WatchedStream(Assimp::IOStream* inner)
      : inner_(inner), reads_left_(inner->FileSize() + READS_BEYOND_SIZE) {}
  ~WatchedStream() override { delete inner_; }
  size_t Read(void* buffer, size_t size, size_t count) override {
    if (reads_left_-- == 0) stop();
    const size_t got = inner_->Read(buffer, size, count);
    empty_reads_ = got == 0 ? empty_reads_ + 1 : 0;
    if (empty_reads_ > EMPTY_READS_IN_A_ROW) stop();
    return got;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    if (reads_left_-- == 0) stop();
    return inner_->Seek(offset, origin);
  }
  size_t Tell() const override { return inner_->Tell(); }
  size_t FileSize() const override { return inner_->FileSize(); }
  void Flush() override {}

 private:
  [[noreturn]] static void stop() {
    load_set_error_detail("file ends too early");
    throw std::runtime_error("read without end");
  }
  static constexpr size_t READS_BEYOND_SIZE = 65536;
  static constexpr size_t EMPTY_READS_IN_A_ROW = 1024;
  Assimp::IOStream* inner_;
  size_t reads_left_;
  size_t empty_reads_ = 0;
};

// Assimp opens the model and every file it names (a material library, a glTF buffer) through
// this: only regular files, only for reading, and watched. A pipe or a device named by a
// hostile file would never end.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
 public:
  bool Exists(const char* path) const override { return is_regular_file(path); }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
        !is_regular_file(path))
      return nullptr;
    Assimp::IOStream* stream = DefaultIOSystem::Open(path, mode);
    return stream == nullptr ? nullptr : new WatchedStream(stream);
  }
};

// Why a PLY file's body must be refused (see ply_body_refusal), read from the file mapped
// into memory; "file cannot be read" when it cannot be mapped.
const char* body_refusal(int fd, size_t size) {
  void* file = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (file == MAP_FAILED) return "file cannot be read";
  const char* refusal = ply_body_refusal(static_cast<const char*>(file), size);
  munmap(file, size);
  return refusal;
}

// The model file must be a regular file that can be opened, and the counts it declares
// must fit it; LOAD_CANNOT_OPEN with errno set (EISDIR for a folder, EINVAL for a pipe or
// device), LOAD_UNREADABLE for an empty file or one too short for its counts.
int check_file(const char* path) {
  struct stat info;
  const int fd = import_open_regular(path, &info);
  if (fd < 0) return LOAD_CANNOT_OPEN;
  char head[HEADER_BYTES];
  const ssize_t got = read(fd, head, sizeof head);
  const size_t head_size = got > 0 ? static_cast<size_t>(got) : 0;
  const char* refusal =
      info.st_size == 0 ? "empty file" : header_refusal(head, head_size, info.st_size);
  if (refusal == nullptr && is_ply(head, head_size))
    refusal = body_refusal(fd, static_cast<size_t>(info.st_size));
  close(fd);
  if (refusal != nullptr) {
    load_set_error_detail(refusal);
    return LOAD_UNREADABLE;
  }
  return LOAD_OK;
}

// Assimp's reasons that say what a user can act on, in a few words (matched ignoring case).
struct KnownReason {
  const char* says;
  const char* reason;
};
constexpr KnownReason KNOWN_REASONS[] = {
    {"no suitable reader", "not a model file"},
    {"no faces", "no polygons"},
    {"no meshes", "no polygons"},
    {"unexpected end", "file ends too early"},
    {"too small", "file ends too early"},
    {"end of file", "file ends too early"},
    {"storage representation", "not a model file"},
    {"corrupt", "damaged file"},
};

// Assimp's reason, short enough for the message box: a known one in a few words, any other
// without the quoted names it repeats.
void set_reason(const char* error) {
  for (const KnownReason& known : KNOWN_REASONS) {
    if (strcasestr(error, known.says) != nullptr) {
      load_set_error_detail(known.reason);
      return;
    }
  }
  char reason[LOAD_DETAIL_BYTES];
  size_t n = 0;
  bool quoted = false;
  for (const char* p = error; *p != '\0' && n + 1 < sizeof reason; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || (*p == ' ' && (n == 0 || reason[n - 1] == ' '))) continue;
    reason[n++] = *p == '\n' ? ' ' : *p;
  }
  while (n > 0 && (reason[n - 1] == ' ' || reason[n - 1] == '.' || reason[n - 1] == ':')) --n;
  reason[n] = '\0';
  load_set_error_detail(n > 0 ? reason : "damaged file");
}

// Assimp's read, the one place its exceptions could escape: only running out of memory does.
const aiScene* read_scene(Assimp::Importer& importer, const char* path, bool* no_memory) {
  try {
    return importer.ReadFile(path, import_read_flags());
  } catch (const std::bad_alloc&) {
    *no_memory = true;
  } catch (...) {
    load_set_error_detail("damaged file");
  }
  return nullptr;
}

bool fits(const ImportMesh& mesh) {
  return mesh.vertices.count <= MODEL_MAX_VERTICES && mesh.polygons.count <= IMPORT_MAX_POLYGONS;
}

// Simplifies the model until it fits: each round aims at what the limits leave, judged by
// the vertices and, once triangles have been joined, by the polygons they make.
int simplify_to_fit(ImportMesh& mesh, ImportReport& report) {
  report.triangles_before = mesh_triangle_count(mesh);
  bool joined = false;
  for (int round = 0; round < SIMPLIFY_ROUNDS; ++round) {
    const double triangles = static_cast<double>(mesh_triangle_count(mesh));
    const double polygons = static_cast<double>(mesh.polygons.count);
    double share =
        static_cast<double>(MODEL_MAX_VERTICES) / static_cast<double>(mesh.vertices.count);
    // Joining at best halves the polygons; after it, they count as they are.
    const double polygon_room = joined ? IMPORT_MAX_POLYGONS : 2.0 * IMPORT_MAX_POLYGONS;
    if (polygons * share > polygon_room) share = polygon_room / polygons;
    const auto target = static_cast<int64_t>(triangles * share * SIMPLIFY_MARGIN);
    if (!mesh_simplify(mesh, target > 1 ? target : 1)) return LOAD_NO_MEMORY;
    mesh_normalise(mesh, IMPORT_EXTENT);
    report.paired = 0;  // the pairs of the triangles left, not of those simplified away
    if (!mesh_pair_triangles(mesh, report)) return LOAD_NO_MEMORY;
    joined = true;
    if (fits(mesh)) {
      report.triangles_after = mesh_triangle_count(mesh);
      return LOAD_OK;
    }
  }
  load_set_error_detail("too large to simplify");
  return LOAD_UNREADABLE;
}

int fit_limits(ImportMesh& mesh, const ImportOptions& options, ImportReport& report) {
  if (fits(mesh)) return LOAD_OK;
  if (mesh.vertices.count <= MODEL_MAX_VERTICES) {
    if (!mesh_pair_triangles(mesh, report)) return LOAD_NO_MEMORY;
    if (fits(mesh)) return LOAD_OK;
  }
  if (options.simplify) return simplify_to_fit(mesh, report);
  load_set_error_detail(mesh.vertices.count > MODEL_MAX_VERTICES ? "too many vertices"
                                                                 : "too many polygons");
  return LOAD_UNREADABLE;
}

}  // namespace

unsigned import_read_flags() {
  return aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure;
}

int import_shape(ImportMesh& mesh, const ImportOptions& options, ImportReport& report) {
  if (!mesh_drop_unused_vertices(mesh)) return LOAD_NO_MEMORY;
  if (mesh.polygons.count == 0) {
    load_set_error_detail("no polygons");
    return LOAD_UNREADABLE;
  }
  mesh_turn_upright(mesh, options.up != IMPORT_UP_NONE ? options.up : mesh.up);
  mesh_normalise(mesh, IMPORT_EXTENT);
  // Front faces turn counter-clockwise, as Assimp delivers them; a closed part that encloses
  // a negative volume was written the other way round.
  if (!mesh_orient_faces(mesh, report)) return LOAD_NO_MEMORY;
  if (options.flip) mesh_turn_faces(mesh);
  if (!mesh_cut_bad_polygons(mesh, report)) return LOAD_NO_MEMORY;
  const int result = fit_limits(mesh, options, report);
  if (result != LOAD_OK) return result;
  return mesh_add_frame(mesh) ? LOAD_OK : LOAD_NO_MEMORY;
}

int import_mesh(ImportMesh& mesh, const char* path, const ImportOptions& options,
                ImportReport* report) {
  ImportReport own;
  ImportReport& r = report != nullptr ? *report : own;
  r = ImportReport{};
  mesh.vertices.release();
  mesh.polygons.release();
  load_set_error_detail("");
  int result = check_file(path);
  if (result != LOAD_OK) return result;
  Assimp::Importer importer;
  importer.SetIOHandler(new RegularFilesOnly);  // the importer owns and deletes it
  bool no_memory = false;
  const aiScene* scene = read_scene(importer, path, &no_memory);
  if (scene == nullptr) {
    if (no_memory) return LOAD_NO_MEMORY;
    if (load_error_detail()[0] == '\0') set_reason(importer.GetErrorString());
    return LOAD_UNREADABLE;
  }
  result = scene_to_mesh(scene, path, options, mesh, r);
  if (result == LOAD_OK) result = import_shape(mesh, options, r);
  if (result != LOAD_OK) {
    mesh.vertices.release();
    mesh.polygons.release();
  }
  return result;
}

int import_build_object(Object3D& object, const ImportMesh& mesh) {
  object_reset(object);
  const auto vertices = static_cast<uint16_t>(mesh.vertices.count);
  const auto polygons = static_cast<uint16_t>(mesh.polygons.count);
  auto* points = static_cast<Vec3d*>(mem_alloc(sizeof(Vec3d) * vertices));
  if (points == nullptr || object_reserve_vertices(object, vertices) != 0 ||
      object_reserve_polygons(object, polygons) != 0) {
    mem_free(points);
    object_free(&object);
    object_reset(object);
    return LOAD_NO_MEMORY;
  }
  // The coordinates as load_geo reads them from the written text: scaled as read.
  for (int32_t v = 0; v < vertices; ++v) {
    points[v] = geo_scaled(mesh.vertices[v]);
  }
  for (int32_t i = 0; i < polygons; ++i) {
    const ImportPolygon& source = mesh.polygons[i];
    Polygon& polygon = object.polygons[i];
    std::memset(&polygon, 0, sizeof polygon);
    polygon.object = &object;
    polygon.vertex_count = source.vertex_count;
    polygon.colour = source.colour;
    for (int k = 0; k < source.vertex_count; ++k)
      polygon.indices[k] = static_cast<uint16_t>(source.indices[k]);
    object.index_total += source.vertex_count;
  }
  load_prepare(object, points, true);
  mem_free(points);
  return LOAD_OK;
}

int import_object(Object3D& object, const char* path, const ImportOptions& options,
                  ImportReport* report) {
  ImportMesh mesh;
  const int result = import_mesh(mesh, path, options, report);
  if (result != LOAD_OK) {
    object_reset(object);
    return result;
  }
  return import_build_object(object, mesh);
}
