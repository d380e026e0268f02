// The model reader: the checks before the read, Assimp reading through the model's folder
// tree, and the scene made a stream.

#include "import/model_reader.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "import/gltf_check.h"
#include "import/header_check.h"
#include "import/import.h"
#include "import/import_steps.h"
#include "import/model_folder.h"
#include "import/scene_up.h"
#include "model/loader.h"

volatile sig_atomic_t model_reader_in_assimp = 0;
bool model_reader_frees_scene = true;

namespace {

// Marks a call from Assimp into the reader's own code, for as long as it runs.
struct OwnCode {
  sig_atomic_t was = model_reader_in_assimp;
  OwnCode() { model_reader_in_assimp = 0; }
  ~OwnCode() { model_reader_in_assimp = was; }
};

// The head of a model file whose header is checked: a PLY header must end within it.
constexpr size_t HEADER_BYTES = 65536;
// The reason for a file no reader of Assimp takes.
constexpr const char* NOT_A_MODEL = "not a model format ZOLT reads";

// A file Assimp reads, over a descriptor the folder tree opened. It is watched for reading
// that never ends: some of Assimp's readers keep reading at the end of a file that ends too
// early (a PLY header without "end_header" does it). Many reads in a row that find nothing, or
// more reads than the file has bytes, end the read: Assimp's readers give up on an exception.
// A file that shrinks while it is read simply ends early.
class FolderStream : public Assimp::IOStream {
 public:
  FolderStream(int fd, size_t size) : fd_(fd), size_(size), reads_left_(size + READS_BEYOND_SIZE) {}
  ~FolderStream() override { close(fd_); }
  size_t Read(void* buffer, size_t size, size_t count) override {
    const OwnCode own;
    if (reads_left_-- == 0) stop();
    if (size == 0 || count == 0) return 0;
    size_t wanted = size * count;
    if (wanted / size != count) wanted = SIZE_MAX / size * size;
    auto* out = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < wanted) {
      const ssize_t n = read(fd_, out + got, wanted - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    empty_reads_ = got < size ? empty_reads_ + 1 : 0;
    if (empty_reads_ > EMPTY_READS_IN_A_ROW) stop();
    return got / size;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const OwnCode own;
    if (reads_left_-- == 0) stop();
    const int whence = origin == aiOrigin_SET   ? SEEK_SET
                       : origin == aiOrigin_CUR ? SEEK_CUR
                                                : SEEK_END;
    const off_t at = origin == aiOrigin_SET ? static_cast<off_t>(offset)
                                            : static_cast<off_t>(static_cast<ssize_t>(offset));
    return lseek(fd_, at, whence) < 0 ? aiReturn_FAILURE : aiReturn_SUCCESS;
  }
  size_t Tell() const override {
    const OwnCode own;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<size_t>(at);
  }
  size_t FileSize() const override { return size_; }
  void Flush() override {}

 private:
  [[noreturn]] static void stop() {
    load_set_error_detail("file ends too early");
    throw std::runtime_error("read without end");
  }
  static constexpr size_t READS_BEYOND_SIZE = 65536;
  static constexpr size_t EMPTY_READS_IN_A_ROW = 1024;
  int fd_;
  size_t size_;
  size_t reads_left_;
  size_t empty_reads_ = 0;
};

// Assimp opens the model and every file it names (a material library, a glTF buffer, the
// members of a zip archive's file) through this: regular files inside the model's folder tree
// only, only for reading. A pipe or a device named by a hostile file would never end, and a
// name such as "../../etc/passwd" would show another file's bytes.
class FolderFiles : public Assimp::IOSystem {
 public:
  explicit FolderFiles(const ModelFolder& folder) : folder_(folder) {}
  bool Exists(const char* path) const override {
    const OwnCode own;
    struct stat info;
    const int fd = model_folder_open(folder_, path, &info);
    if (fd < 0) return false;
    close(fd);
    return true;
  }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    const OwnCode own;
    if (std::strpbrk(mode, "wa+") != nullptr) return nullptr;
    struct stat info;
    const int fd = model_folder_open(folder_, path, &info);
    if (fd < 0) return nullptr;
    // A descriptor that does not wait: the folder tree opened it without blocking.
    fcntl(fd, F_SETFL, 0);
    return new (std::nothrow) FolderStream(fd, static_cast<size_t>(info.st_size));
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }
  bool CreateDirectory(const std::string&) override { return false; }
  bool ChangeDirectory(const std::string&) override { return false; }
  bool DeleteFile(const std::string&) override { return false; }

 private:
  ModelFolder folder_;
};

// Why a glTF file must be refused (see gltf_refusal), read from the file mapped into memory;
// "file cannot be read" when it cannot be mapped. (A file cut short under the mapping ends the
// reader with SIGBUS, which the reader reports as a file that changed while it was read.)
const char* gltf_file_refusal(int fd, size_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return "file cannot be read";
  const char* refusal = gltf_refusal(static_cast<const char*>(mapped), size);
  munmap(mapped, size);
  return refusal;
}

// The model file must be a regular file of the tree, and what the checks read must fit it;
// LOAD_CANNOT_OPEN with errno set (EISDIR for a folder, EINVAL for a pipe or device),
// LOAD_UNREADABLE for an empty file, an OFF file too short for its counts, a glTF too deep.
int check_file(const ModelFolder& folder, const char* path) {
  struct stat info;
  const int fd = model_folder_open(folder, path, &info);
  if (fd < 0) return LOAD_CANNOT_OPEN;
  char head[HEADER_BYTES];
  const ssize_t got = read(fd, head, sizeof head);
  const size_t head_size = got > 0 ? static_cast<size_t>(got) : 0;
  const char* refusal =
      info.st_size == 0 ? "empty file" : header_refusal(path, head, head_size, info.st_size);
  if (refusal == nullptr && is_gltf(path, head, head_size))
    refusal = gltf_file_refusal(fd, static_cast<size_t>(info.st_size));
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
    {"no suitable reader", NOT_A_MODEL},
    {"no faces", "no polygons"},
    {"no meshes", "no polygons"},
    {"unexpected end", "file ends too early"},
    {"too small", "file ends too early"},
    {"end of file", "file ends too early"},
    {"storage representation", NOT_A_MODEL},
    {"magic", NOT_A_MODEL},
    {"corrupt", "damaged file"},
};

// Assimp's reason in a few words: a known one, else "damaged file". Its own words, whole, go to
// standard error: they name the reader and the place, which only a developer can act on.
void set_reason(const char* path, const char* error) {
  std::fprintf(stderr, "zolt-reader: %s: %s\n", path, error);
  for (const KnownReason& known : KNOWN_REASONS) {
    if (strcasestr(error, known.says) != nullptr) {
      load_set_error_detail(known.reason);
      return;
    }
  }
  load_set_error_detail("damaged file");
}

// Marks Assimp's own code for as long as it runs.
struct InAssimp {
  InAssimp() { model_reader_in_assimp = 1; }
  ~InAssimp() { model_reader_in_assimp = 0; }
};

// Assimp's read, the one place its exceptions could escape: the scene as the file holds it,
// the turn that Assimp's Collada and 3DS readers give its root taken back (*turned says which
// axis it stood up), then the nodes' transforms applied to the vertices.
const aiScene* read_scene(Assimp::Importer& importer, const char* path, bool* no_memory,
                          ImportUp* turned) {
  try {
    const InAssimp inside;
    const aiScene* scene = importer.ReadFile(path, aiProcess_ValidateDataStructure);
    if (scene == nullptr) return nullptr;
    *turned = scene_take_back_turn(const_cast<aiScene*>(scene));
    return importer.ApplyPostProcessing(model_read_flags() & ~aiProcess_ValidateDataStructure);
  } catch (const std::bad_alloc&) {
    *no_memory = true;
  } catch (...) {
    if (load_error_detail()[0] == '\0') load_set_error_detail("damaged file");
  }
  return nullptr;
}

}  // namespace

unsigned model_read_flags() {
  return aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure;
}

int model_read(const char* path, const ImportOptions& options, MeshStreamBuilder& builder) {
  load_set_error_detail("");
  ModelFolder folder;
  if (!model_folder_of(folder, path)) return LOAD_CANNOT_OPEN;
  int result = check_file(folder, path);
  if (result != LOAD_OK) return result;
  auto* importer = new (std::nothrow) Assimp::Importer;
  if (importer == nullptr) return LOAD_NO_MEMORY;
  importer->SetIOHandler(new FolderFiles(folder));  // the importer owns and deletes it
  bool no_memory = false;
  ImportUp turned = IMPORT_UP_NONE;
  const aiScene* scene = read_scene(*importer, path, &no_memory, &turned);
  if (scene == nullptr) {
    result = no_memory ? LOAD_NO_MEMORY : LOAD_UNREADABLE;
    if (!no_memory && load_error_detail()[0] == '\0') set_reason(path, importer->GetErrorString());
  } else {
    result = scene_to_stream(scene, path, options, builder);
    if (turned != IMPORT_UP_NONE) builder.up = turned;
  }
  // Freeing the scene is Assimp's code too, and as damaged as the scene it made; the reader
  // child, which ends at once, leaves it to the end of the process.
  if (model_reader_frees_scene) {
    const InAssimp inside;
    delete importer;
  }
  return result;
}

void model_reader_warm_up() {
  static const char MODEL[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  try {
    Assimp::Importer importer;
    importer.ReadFileFromMemory(MODEL, sizeof MODEL - 1, model_read_flags(), "obj");
  } catch (...) {
  }
}

bool model_refusal_stream(int result, int error, ImportBuffer<uint8_t>& out) {
  return mesh_stream_encode_refusal(out, result, result == LOAD_CANNOT_OPEN ? error : 0,
                                    load_error_detail());
}

bool model_read_stream(const char* path, const ImportOptions& options, ImportBuffer<uint8_t>& out) {
  errno = 0;
  int result;
  {
    MeshStreamBuilder builder;
    result = model_read(path, options, builder);
    const int error = errno;
    if (result == LOAD_OK && mesh_stream_encode(builder, out)) return true;
    if (result == LOAD_OK) result = LOAD_NO_MEMORY;
    errno = error;
  }
  return model_refusal_stream(result, errno, out);
}
