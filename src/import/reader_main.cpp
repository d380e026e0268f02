// The reader child's program. It ends with _exit: the scene and the stream need no freeing
// (the process ends), which would take as long as a large model's read.

#include "import/reader_main.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "import/import.h"
#include "import/mesh_stream.h"
#include "import/model_reader.h"
#include "import/reader_process.h"
#include "import/reader_sandbox.h"
#include "import/sanitizer.h"
#include "model/loader.h"

#if ZOLT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

[[noreturn]] void out_of_memory() {
  _exit(READER_EXIT_NO_MEMORY);
}

void file_changed(int) {
  _exit(READER_EXIT_FILE_CHANGED);
}

#if ZOLT_ASAN
// Under AddressSanitizer the allocator's limit stands in for the address-space limit, and its
// report of an allocation it refused ends the reader as running out of memory does.
void sanitizer_report(const char* report) {
  if (std::strstr(report, "out of memory") != nullptr ||
      std::strstr(report, "malloc limit") != nullptr ||
      std::strstr(report, "allocation-size-too-big") != nullptr ||
      std::strstr(report, "requested allocation size") != nullptr)
    out_of_memory();
}
#endif

bool write_all(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = write(1, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The end once the answer is sent: the pipes closed first, so that the viewer has the whole
// stream before this process has given its memory back.
[[noreturn]] void end(bool sent) {
  close(1);
  close(2);
  _exit(sent ? 0 : 1);
}

bool send_refusal(int result, int error) {
  ImportBuffer<uint8_t> stream;
  return model_refusal_stream(result, error, stream) &&
         write_all(stream.data, static_cast<size_t>(stream.count));
}

// The mesh, written piece by piece as it lies in memory.
bool send_mesh(const MeshStreamBuilder& builder) {
  MeshStreamScratch scratch;
  MeshStreamPiece pieces[MESH_STREAM_PIECES];
  if (mesh_stream_pieces(builder, scratch, pieces) == 0) {
    load_set_error_detail("too large to read");
    return send_refusal(LOAD_UNREADABLE, 0);
  }
  for (const MeshStreamPiece& piece : pieces) {
    if (piece.size > 0 && !write_all(piece.bytes, piece.size)) return false;
  }
  return true;
}

// The request the viewer sends on standard input: a line of options ("colours" or
// "no-colours"), then the model's path to the end. False when it is not one.
bool read_request(ImportOptions& options, char* path, size_t size) {
  char request[PATH_MAX + 32];
  size_t got = 0;
  for (;;) {
    const ssize_t n = read(0, request + got, sizeof request - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got == sizeof request - 1) return false;
  }
  request[got] = '\0';
  char* line_end = std::strchr(request, '\n');
  if (line_end == nullptr) return false;
  *line_end = '\0';
  if (std::strcmp(request, "no-colours") == 0)
    options.colour = 0;
  else if (std::strcmp(request, "colours") != 0)
    return false;
  const char* name = line_end + 1;
  if (name[0] == '\0' || std::strlen(name) >= size || std::strlen(name) != got - (name - request))
    return false;
  std::memcpy(path, name, std::strlen(name) + 1);
  return true;
}

// A reader started ahead of its request (--spare) touches the memory that Assimp's readers
// take first (16 MiB of buffer for a text model) while it waits, and keeps it: the kernel's
// first touch of a fresh page is most of a small model's read in a new process.
void prepare_heap() {
  constexpr size_t READY_BYTES = size_t{24} << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  if (void* block = std::malloc(READY_BYTES)) {
    std::memset(block, 1, READY_BYTES);
    // The stores must happen, though nothing reads them before the block is freed.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
  }
}

}  // namespace

int reader_main(int argc, char** argv) {
  std::set_new_handler(out_of_memory);
#if ZOLT_ASAN
  __asan_set_error_report_callback(sanitizer_report);
#endif
  signal(SIGBUS, file_changed);
  if (!sandbox_filter()) {
    load_set_error_detail("the reader cannot be contained");
    end(send_refusal(LOAD_UNREADABLE, 0));
  }
  if (argc > 1 && std::strcmp(argv[1], "--spare") == 0) {
    prepare_heap();
    model_reader_warm_up();
  }
  ImportOptions options;
  char path[PATH_MAX];
  if (!read_request(options, path, sizeof path)) {
    std::fprintf(stderr, "zolt-reader: reads the model the viewer names on standard input\n");
    _exit(2);
  }
  ModelFolder folder;
  if (!model_folder_of(folder, path)) {
    load_set_error_detail("");
    end(send_refusal(LOAD_CANNOT_OPEN, errno));
  }
  sandbox_folder(folder);
  MeshStreamBuilder builder;
  errno = 0;
  model_reader_frees_scene = false;
  const int result = model_read(path, options, builder);
  if (result == LOAD_NO_MEMORY) out_of_memory();
  end(result == LOAD_OK ? send_mesh(builder) : send_refusal(result, errno));
}
