// The page's import. The page's import worker (assimpjs) stands where the desktop's reader
// child does: the program asks the page to read a model file, looks each frame whether its
// mesh stream has come, takes it and decodes and shapes it as untrusted bytes (import.cpp),
// as the desktop does with the reader's answer. The page stops a worker that runs past its
// time, answering why; giving an import up stops its worker at once. One thread: the shaping
// runs when the stream is taken, so nothing is left running once a job is gone.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "import/import.h"
#include "model/loader.h"
#include "platform/web/web.h"

extern "C" {
// Starts reading the model at path (path_size bytes; the files beside it, a material library
// or a texture, go with it) in a worker of its own, stopped after `seconds`; the read's
// number, or 0 when the page has no reader.
ZOLT_WEB_IMPORT(model_read)
int32_t web_model_read(const char* path, int32_t path_size, int32_t seconds);
// The size of the read's mesh stream once it has come; -1 while it is read.
ZOLT_WEB_IMPORT(model_size) double web_model_size(int32_t read);
// Copies the read's stream (as large as model_size says) to out and forgets the read.
ZOLT_WEB_IMPORT(model_take) void web_model_take(int32_t read, uint8_t* out);
// Stops the read's worker and forgets the read.
ZOLT_WEB_IMPORT(model_cancel) void web_model_cancel(int32_t read);
// Keeps a worker started and its reader loaded for the next read, or lets it go.
ZOLT_WEB_IMPORT(model_keep_ready) void web_model_keep_ready(int32_t keep);
}

namespace {

constexpr double WAIT_MS = 10;  // a wait for a stream looks this often

}  // namespace

struct ImportJob {
  int32_t read = 0;  // the page's read; 0 when none was started, or once its stream is taken
  ImportOptions options;
  double started_ms = 0;
  // The end of a read that could not start; LOAD_OK while it runs.
  int result = LOAD_OK;
  int error = 0;
  const char* detail = "";
};

namespace {

void start(ImportJob& job, const char* path, const ImportOptions& options) {
  job.options = options;
  job.started_ms = web_now_ms();
  // The page finds the file by its full name.
  char full[PATH_MAX];
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr || realpath(path, full) == nullptr) {
    job.result = LOAD_CANNOT_OPEN;
    job.error = errno;
    if (file != nullptr) std::fclose(file);
    return;
  }
  std::fclose(file);
  job.read = web_model_read(full, static_cast<int32_t>(std::strlen(full)), options.seconds);
  if (job.read == 0) {
    job.result = LOAD_UNREADABLE;
    job.detail = "the reader cannot be started";
  }
}

bool done(const ImportJob& job) {
  return job.read == 0 || web_model_size(job.read) >= 0;
}

void wait(const ImportJob& job) {
  while (!done(job)) web_sleep(WAIT_MS);
}

// The read's model, decoded and shaped, once the read has ended; the read is forgotten.
int take_mesh(ImportJob& job, ImportMesh& mesh, ImportReport* report) {
  wait(job);
  if (report != nullptr) *report = ImportReport{};
  mesh.vertices.release();
  mesh.polygons.release();
  if (job.result != LOAD_OK) {
    load_set_error_detail(job.detail);
    errno = job.error;
    return job.result;
  }
  const double size = web_model_size(job.read);
  ImportBuffer<uint8_t> stream;
  if (size > static_cast<double>(SIZE_MAX) || !stream.resize(static_cast<int64_t>(size))) {
    web_model_cancel(job.read);
    job.read = 0;
    return LOAD_NO_MEMORY;
  }
  web_model_take(job.read, stream.data);
  job.read = 0;
  errno = 0;
  return import_mesh_from_stream(mesh, stream.data, static_cast<size_t>(stream.count), job.options,
                                 report);
}

}  // namespace

int import_mesh(ImportMesh& mesh, const char* path, const ImportOptions& options,
                ImportReport* report) {
  ImportJob job;
  start(job, path, options);
  return take_mesh(job, mesh, report);
}

void import_keep_reader_ready(bool keep) {
  web_model_keep_ready(keep ? 1 : 0);
}

ImportJob* import_begin(const char* path, const ImportOptions& options) {
  auto* job = new (std::nothrow) ImportJob;
  if (job != nullptr) start(*job, path, options);
  return job;
}

bool import_done(const ImportJob* job) {
  return done(*job);
}

int64_t import_elapsed_ms(const ImportJob* job) {
  return static_cast<int64_t>(web_now_ms() - job->started_ms);
}

void import_wait(ImportJob* job) {
  wait(*job);
}

int import_finish(ImportJob* job, Object3D& object, ImportReport* report) {
  ImportMesh mesh;
  int result = take_mesh(*job, mesh, report);
  if (result == LOAD_OK)
    result = import_build_object(object, mesh);
  else
    object_reset(object);
  delete job;
  return result;
}

void import_cancel(ImportJob* job) {
  if (job->read != 0) web_model_cancel(job->read);
  delete job;
}

// A cancel stops its worker at once, and the shaping runs only when a stream is taken: there
// is nothing to wait for.
void import_wait_cancelled() {}
