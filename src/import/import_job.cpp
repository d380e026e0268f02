// Imports in the background. The job's thread starts the reader, gathers its stream in short
// waits (so that a cancel is seen within one), decodes and shapes; the viewer's thread only
// looks at the job's state, takes its result or gives it up. Whichever of the two is last to
// let go of a job frees it.

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "import/import.h"
#include "import/reader_process.h"
#include "model/loader.h"

namespace {

constexpr int CANCEL_CHECK_MS = 20;

std::mutex cancelled_lock;
std::condition_variable cancelled_ended;
int cancelled_running = 0;

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct ImportJob {
  char path[4096];
  ImportOptions options;
  int64_t started_ms;
  std::thread thread;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;       // the thread has finished its work
  bool given_up = false;   // the viewer let go of the job
  bool cancelled = false;  // the reader is to be stopped
  // The outcome.
  int result = LOAD_UNREADABLE;
  int error = 0;
  char detail[LOAD_DETAIL_BYTES] = "";
  ImportReport report{};
  Object3D object{};
  // The reader, started by the viewer's thread (a child dies with the thread that made it).
  ReaderRun run;
  int started = LOAD_OK;
  char start_detail[LOAD_DETAIL_BYTES] = "";
};

namespace {

bool cancel_asked(ImportJob& job) {
  std::lock_guard<std::mutex> hold(job.lock);
  return job.cancelled;
}

int read_model(ImportJob& job, ImportMesh& mesh) {
  ReaderRun& run = job.run;
  int result = job.started;
  while (result == LOAD_OK) {
    if (cancel_asked(job)) {
      reader_stop(run);
      return LOAD_UNREADABLE;
    }
    result = reader_poll(run, CANCEL_CHECK_MS);
    if (result == READER_RUNNING)
      result = LOAD_OK;
    else
      break;
  }
  if (result != LOAD_OK) return result;
  result = import_mesh_from_stream(mesh, run.stream.data, static_cast<size_t>(run.stream.count),
                                   job.options, &job.report);
  reader_stop(run);
  return result;
}

void run_job(ImportJob* job) {
  load_set_error_detail(job->start_detail);
  errno = 0;
  ImportMesh mesh;
  int result = read_model(*job, mesh);
  const int error = errno;
  if (result == LOAD_OK) result = import_build_object(job->object, mesh);
  mesh.vertices.release();
  mesh.polygons.release();
  bool free_it;
  {
    std::lock_guard<std::mutex> hold(job->lock);
    job->result = result;
    job->error = error;
    std::snprintf(job->detail, sizeof job->detail, "%s", load_error_detail());
    job->done = true;
    free_it = job->given_up;
    job->ended.notify_all();
  }
  if (free_it) {
    object_free(&job->object);
    job->thread.detach();
    delete job;
    std::lock_guard<std::mutex> hold(cancelled_lock);
    --cancelled_running;
    cancelled_ended.notify_all();
  }
}

}  // namespace

ImportJob* import_begin(const char* path, const ImportOptions& options) {
  auto* job = new (std::nothrow) ImportJob;
  if (job == nullptr) return nullptr;
  std::snprintf(job->path, sizeof job->path, "%s", path);
  job->options = options;
  job->started_ms = steady_ms();
  job->started = reader_start(job->run, path, options, reader_limits(options.seconds));
  std::snprintf(job->start_detail, sizeof job->start_detail, "%s", load_error_detail());
  try {
    job->thread = std::thread(run_job, job);
  } catch (...) {
    reader_stop(job->run);
    delete job;
    return nullptr;
  }
  return job;
}

bool import_done(const ImportJob* job) {
  auto* j = const_cast<ImportJob*>(job);
  std::lock_guard<std::mutex> hold(j->lock);
  return j->done;
}

int64_t import_elapsed_ms(const ImportJob* job) {
  return steady_ms() - job->started_ms;
}

void import_wait(ImportJob* job) {
  std::unique_lock<std::mutex> hold(job->lock);
  job->ended.wait(hold, [job] { return job->done; });
}

int import_finish(ImportJob* job, Object3D& object, ImportReport* report) {
  import_wait(job);
  job->thread.join();
  object_move(object, job->object);
  if (report != nullptr) *report = job->report;
  load_set_error_detail(job->detail);
  errno = job->error;
  const int result = job->result;
  delete job;
  return result;
}

void import_cancel(ImportJob* job) {
  {
    std::lock_guard<std::mutex> hold(job->lock);
    job->cancelled = true;
    if (!job->done) {
      // The thread frees the job when it has finished.
      job->given_up = true;
      std::lock_guard<std::mutex> count(cancelled_lock);
      ++cancelled_running;
      return;
    }
  }
  job->thread.join();
  object_free(&job->object);
  delete job;
}

void import_wait_cancelled() {
  std::unique_lock<std::mutex> hold(cancelled_lock);
  cancelled_ended.wait(hold, [] { return cancelled_running == 0; });
}
