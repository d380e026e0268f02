// The reader child's launcher. Between fork and exec the child only makes system calls (the
// viewer has threads: nothing that locks or allocates may run there); everything it needs, the
// program's path, its arguments and its environment, is made before the fork.

#include "import/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "import/import.h"
#include "import/sanitizer.h"
#include "model/loader.h"

extern char** environ;

namespace {

constexpr int64_t MEMORY_LIMIT = int64_t{2} << 30;
constexpr rlim_t OPEN_FILES = 32;
constexpr size_t READ_CHUNK = 1 << 20;
constexpr int MAX_ENVIRONMENT = 256;
constexpr int EXIT_NOT_STARTED = 127;  // the child could not become the reader

int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool is_program(const char* path) {
  return access(path, X_OK) == 0;
}

bool fits(char* out, size_t size, const char* format, const char* a, const char* b) {
  const int n = std::snprintf(out, size, format, a, b);
  return n > 0 && static_cast<size_t>(n) < size;
}

// The memory limit in words: "2 GiB", "768 MiB".
void describe_memory(char* out, size_t size, int64_t bytes) {
  if (bytes % (int64_t{1} << 30) == 0)
    std::snprintf(out, size, "%lld GiB", static_cast<long long>(bytes >> 30));
  else
    std::snprintf(out, size, "%lld MiB", static_cast<long long>(bytes >> 20));
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit = {soft, hard};
  setrlimit(resource, &limit);
}

// The child's side of the fork: the request's socket as its standard input, its pipes as
// standard output and error, the limits, death with its parent, no other descriptor; then
// the reader.
[[noreturn]] void become_reader(const char* program, char* const* argv, char* const* envp,
                                const int (&fds)[3], pid_t parent, const ReaderLimits& limits) {
  if (dup2(fds[0], 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[2], 2) < 0) _exit(EXIT_NOT_STARTED);
  if (!ZOLT_SANITIZER_SHADOW) {
    const auto bytes = static_cast<rlim_t>(limits.memory_bytes);
    set_limit(RLIMIT_AS, bytes, bytes);
  }
  const auto seconds = static_cast<rlim_t>(limits.seconds);
  set_limit(RLIMIT_CPU, seconds, seconds + 1);
  // (ThreadSanitizer's runtime writes a file of its own as it starts.)
  if (!ZOLT_TSAN) set_limit(RLIMIT_FSIZE, 0, 0);
  set_limit(RLIMIT_NOFILE, OPEN_FILES, OPEN_FILES);
  set_limit(RLIMIT_CORE, 0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(EXIT_NOT_STARTED);  // the parent ended before the line above
  syscall(SYS_close_range, 3u, ~0u, 0u);
  execve(program, argv, envp);
  _exit(EXIT_NOT_STARTED);
}

// The environment of the child: the viewer's, and in sanitizer builds the allocator's limits
// that stand in for the address-space limit (AddressSanitizer's shadow memory needs far more
// address space than the limit allows): no block larger than the limit, and no more blocks
// once the memory in use passes it.
struct ChildEnvironment {
  char* entries[MAX_ENVIRONMENT + 2];
  char sanitizer[512];
};

void make_environment(ChildEnvironment& env, const ReaderLimits& limits) {
  const char* const name = ZOLT_ASAN ? "ASAN_OPTIONS=" : "TSAN_OPTIONS=";
  const size_t name_length = std::strlen(name);
  int n = 0;
  const char* before = "";
  for (char** e = environ; *e != nullptr && n < MAX_ENVIRONMENT; ++e) {
    if (ZOLT_SANITIZER_SHADOW && std::strncmp(*e, name, name_length) == 0) {
      before = *e + name_length;
      continue;
    }
    env.entries[n++] = *e;
  }
  if (ZOLT_SANITIZER_SHADOW) {
    const auto mib = static_cast<long long>(limits.memory_bytes >> 20);
    std::snprintf(env.sanitizer, sizeof env.sanitizer,
                  "%s%s%ssoft_rss_limit_mb=%lld:max_allocation_size_mb=%lld:"
                  "allocator_may_return_null=1:symbolize=0:detect_leaks=0",
                  name, before, before[0] != '\0' ? ":" : "", mib, mib);
    env.entries[n++] = env.sanitizer;
  }
  env.entries[n] = nullptr;
}

int cannot_start() {
  load_set_error_detail("the reader cannot be started");
  return LOAD_UNREADABLE;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Copies what the child wrote to its standard error to ours.
void forward_errors(ReaderRun& run) {
  char text[4096];
  const ssize_t n = read(run.err, text, sizeof text);
  if (n > 0) {
    const ssize_t written = write(2, text, static_cast<size_t>(n));
    (void)written;
  } else if (n == 0 || errno != EAGAIN) {
    close_fd(run.err);
  }
}

// Takes what the stream's pipe holds.
void gather_stream(ReaderRun& run) {
  for (;;) {
    ImportBuffer<uint8_t>& s = run.stream;
    if (s.capacity - s.count < static_cast<int64_t>(READ_CHUNK)) {
      const int64_t wanted = s.count + static_cast<int64_t>(READ_CHUNK);
      if (wanted > READER_STREAM_MAX + static_cast<int64_t>(READ_CHUNK)) {
        run.too_large = true;
        return;
      }
      if (!s.reserve(wanted + s.count / 2)) {
        run.no_memory = true;
        return;
      }
    }
    const ssize_t n = read(run.out, s.data + s.count, static_cast<size_t>(s.capacity - s.count));
    if (n > 0) {
      s.count += n;
      if (s.count > READER_STREAM_MAX) {
        run.too_large = true;
        return;
      }
      continue;
    }
    if (n == 0 || errno != EAGAIN) run.out_closed = true;
    return;
  }
}

int stopped(ReaderRun& run, const char* why) {
  reader_stop(run);
  run.stream.release();
  load_set_error_detail(why);
  return LOAD_UNREADABLE;
}

// What the child's end says.
int judge_end(ReaderRun& run, int status, const rusage& usage) {
  const int64_t cpu_ms =
      static_cast<int64_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  char reason[128];
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return LOAD_OK;
  run.stream.release();
  if (WIFEXITED(status) && WEXITSTATUS(status) == READER_EXIT_NO_MEMORY) {
    char memory[24];
    describe_memory(memory, sizeof memory, run.limits.memory_bytes);
    std::snprintf(reason, sizeof reason, "the reader ran out of memory (%s)", memory);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_NOT_STARTED) {
    std::snprintf(reason, sizeof reason, "the reader cannot be started");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == READER_EXIT_FILE_CHANGED) {
    std::snprintf(reason, sizeof reason, "the file changed while it was read");
  } else if (WIFSIGNALED(status) &&
             (WTERMSIG(status) == SIGXCPU ||
              (WTERMSIG(status) == SIGKILL && cpu_ms >= run.limits.seconds * 1000))) {
    std::snprintf(reason, sizeof reason, "the reader stopped after %d s", run.limits.seconds);
  } else {
    std::snprintf(reason, sizeof reason, "the reader crashed");
  }
  load_set_error_detail(reason);
  return LOAD_UNREADABLE;
}

}  // namespace

ReaderLimits reader_limits(int seconds) {
  int64_t memory = MEMORY_LIMIT;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) {
    // A quarter of the machine, in whole MiB.
    const int64_t quarter = (static_cast<int64_t>(pages) * page / 4) >> 20 << 20;
    if (quarter > 0 && quarter < memory) memory = quarter;
  }
  return {seconds, memory};
}

bool reader_program(char* out, size_t size) {
  const char* named = std::getenv("ZOLT_READER");
  if (named != nullptr && named[0] != '\0')
    return fits(out, size, "%s%s", named, "") && is_program(out);
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    char* slash = std::strrchr(self, '/');
    if (slash != nullptr) {
      *slash = '\0';
      if (fits(out, size, "%s/%s", self, "zolt-reader") && is_program(out)) return true;
      if (fits(out, size, "%s/%s", self, "../" ZOLT_LIBEXEC_RELATIVE "/zolt-reader") &&
          is_program(out))
        return true;
    }
  }
  return fits(out, size, "%s/%s", ZOLT_LIBEXEC_DIR, "zolt-reader") && is_program(out);
}

namespace {

// A reader started and waiting for its model, for the next read (reader_keep_ready), and the
// program it runs.
bool keep_ready = false;
ReaderRun ready;
char ready_program[PATH_MAX] = "";

// Starts a reader that waits for its request (a spare, that prepares its memory meanwhile);
// false when none can be started.
bool spawn(ReaderRun& run, const ReaderLimits& limits, bool spare) {
  char program[PATH_MAX];
  if (!reader_program(program, sizeof program)) return false;
  if (spare) std::memcpy(ready_program, program, sizeof program);
  char* argv[3] = {const_cast<char*>("zolt-reader"), nullptr, nullptr};
  if (spare) argv[1] = const_cast<char*>("--spare");
  ChildEnvironment env;
  make_environment(env, limits);
  int request[2], out[2], err[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(request[0]);
    close(request[1]);
    return false;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {request[0], request[1], out[0], out[1]}) close(fd);
    return false;
  }
  const pid_t parent = getpid();
  const int child_fds[3] = {request[1], out[1], err[1]};
  const pid_t pid = fork();
  if (pid == 0) become_reader(program, argv, env.entries, child_fds, parent, limits);
  for (int fd : child_fds) close(fd);
  if (pid < 0) {
    for (int fd : {request[0], out[0], err[0]}) close(fd);
    return false;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  run.pid = pid;
  run.request = request[0];
  run.out = out[0];
  run.err = err[0];
  run.limits = limits;
  return true;
}

// Sends the model to read: a line of options, then the path, then the end of the request.
bool send_request(ReaderRun& run, const char* path, const ImportOptions& options) {
  char request[PATH_MAX + 32];
  const int n = std::snprintf(request, sizeof request, "%s\n%s",
                              options.colour >= 0 ? "no-colours" : "colours", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof request) return false;
  size_t sent = 0;
  while (sent < static_cast<size_t>(n)) {
    const ssize_t m =
        send(run.request, request + sent, static_cast<size_t>(n) - sent, MSG_NOSIGNAL);
    if (m < 0 && errno == EINTR) continue;
    if (m <= 0) return false;
    sent += static_cast<size_t>(m);
  }
  close_fd(run.request);
  return true;
}

bool same_limits(const ReaderLimits& a, const ReaderLimits& b) {
  return a.seconds == b.seconds && a.memory_bytes == b.memory_bytes;
}

// Hands the waiting reader over to run.
void take_ready(ReaderRun& run) {
  run.pid = ready.pid;
  run.request = ready.request;
  run.out = ready.out;
  run.err = ready.err;
  run.limits = ready.limits;
  ready.pid = -1;
  ready.request = ready.out = ready.err = -1;
}

}  // namespace

void reader_keep_ready(bool keep) {
  keep_ready = keep;
  if (!keep) reader_stop(ready);
}

int reader_start(ReaderRun& run, const char* path, const ImportOptions& options,
                 const ReaderLimits& limits) {
  reader_stop(run);
  run.stream.release();
  run.out_closed = run.too_large = run.no_memory = false;
  // The reader that waits, when it is the program and the limits asked for and is still
  // there; else a new one.
  bool started = false;
  char program[PATH_MAX];
  if (ready.pid > 0 &&
      (!reader_program(program, sizeof program) || std::strcmp(program, ready_program) != 0 ||
       !same_limits(ready.limits, limits)))
    reader_stop(ready);
  if (ready.pid > 0) {
    take_ready(run);
    started = send_request(run, path, options);
    if (!started) reader_stop(run);
  }
  if (!started && !(spawn(run, limits, false) && send_request(run, path, options))) {
    reader_stop(run);
    return cannot_start();
  }
  run.started_ms = now_ms();
  if (keep_ready && ready.pid < 0) spawn(ready, limits, true);
  return LOAD_OK;
}

int reader_poll(ReaderRun& run, int wait_ms) {
  if (run.pid < 0) return cannot_start();
  const int64_t deadline = run.started_ms + int64_t{run.limits.seconds} * 1000;
  int64_t left = deadline - now_ms();
  if (left <= 0) {
    char reason[128];
    std::snprintf(reason, sizeof reason, "the reader stopped after %d s", run.limits.seconds);
    return stopped(run, reason);
  }
  pollfd fds[2];
  nfds_t count = 0;
  if (!run.out_closed) fds[count++] = {run.out, POLLIN, 0};
  if (run.err >= 0) fds[count++] = {run.err, POLLIN, 0};
  // With both pipes closed the child is on its way out: look again soon.
  const int wait = count == 0 ? 1 : static_cast<int>(wait_ms < left ? wait_ms : left);
  if (count > 0) {
    if (poll(fds, count, wait) < 0 && errno != EINTR) return stopped(run, "the reader crashed");
  } else if (wait_ms > 0) {
    usleep(1000);
  }
  if (!run.out_closed) gather_stream(run);
  if (run.too_large) return stopped(run, "too large to read");
  if (run.no_memory) {
    stopped(run, "");
    return LOAD_NO_MEMORY;
  }
  if (run.err >= 0) forward_errors(run);
  if (!run.out_closed) return READER_RUNNING;
  int status = 0;
  rusage usage{};
  const pid_t ended = wait4(run.pid, &status, WNOHANG, &usage);
  if (ended == 0) return READER_RUNNING;
  run.pid = -1;
  close_fd(run.request);
  close_fd(run.out);
  close_fd(run.err);
  return judge_end(run, status, usage);
}

void reader_stop(ReaderRun& run) {
  if (run.pid > 0) {
    kill(run.pid, SIGKILL);
    while (waitpid(run.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  run.pid = -1;
  close_fd(run.request);
  close_fd(run.out);
  close_fd(run.err);
}

int reader_run(ReaderRun& run, const char* path, const ImportOptions& options,
               const ReaderLimits& limits) {
  int result = reader_start(run, path, options, limits);
  while (result == LOAD_OK) {
    result = reader_poll(run, 1000);
    if (result != READER_RUNNING) return result;
    result = LOAD_OK;
  }
  return result;
}
