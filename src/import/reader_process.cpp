// The reader child's launcher. The child is made with clone sharing the viewer's memory, as
// vfork does (nothing of a large viewer is copied for a child that is about to exec), on a
// stack of its own, the viewer's thread waiting until the exec. Until then the child only makes
// system calls (the viewer has threads: nothing that locks or allocates may run there), with
// every signal blocked until none of the viewer's handlers is left; everything it needs, the
// program's path, its arguments and its environment, is made before.

#include "import/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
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
#include "import/mesh_stream.h"
#include "import/sanitizer.h"
#include "model/loader.h"

extern char** environ;

namespace {

constexpr int64_t MEMORY_LIMIT = int64_t{2} << 30;
constexpr rlim_t OPEN_FILES = 32;
constexpr size_t READ_CHUNK = 1 << 20;
constexpr int STREAM_PIPE_BYTES = 1 << 20;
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

// What the child needs between the clone and the exec, all made before: the program, its
// arguments and environment, the descriptors that become its standard input, output and error,
// the viewer's process, the limits and the signal mask the reader runs with.
struct ChildStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  int fds[3];
  pid_t parent;
  ReaderLimits limits;
  sigset_t mask;
};

// Every signal the viewer handles goes back to its default in the child, which shares the
// viewer's memory until the exec: none of the viewer's handlers may run there.
void default_handlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_DFL ||
        action.sa_handler == SIG_IGN)
      continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
  }
}

// The child's side of the clone: the request's socket as its standard input, its pipes as
// standard output and error, the limits, death with its parent, no other descriptor, the
// viewer's signal mask; then the reader.
[[noreturn]] void become_reader(const ChildStart& start) {
  default_handlers();
  const int(&fds)[3] = start.fds;
  if (dup2(fds[0], 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[2], 2) < 0) _exit(EXIT_NOT_STARTED);
  if (!ZOLT_SANITIZER_SHADOW) {
    const auto bytes = static_cast<rlim_t>(start.limits.memory_bytes);
    set_limit(RLIMIT_AS, bytes, bytes);
  }
  const auto seconds = static_cast<rlim_t>(start.limits.seconds);
  set_limit(RLIMIT_CPU, seconds, seconds + 1);
  // (ThreadSanitizer's runtime writes a file of its own as it starts.)
  if (!ZOLT_TSAN) set_limit(RLIMIT_FSIZE, 0, 0);
  set_limit(RLIMIT_NOFILE, OPEN_FILES, OPEN_FILES);
  set_limit(RLIMIT_CORE, 0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != start.parent) _exit(EXIT_NOT_STARTED);  // the parent ended before the line above
  syscall(SYS_close_range, 3u, ~0u, 0u);
  pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
  execve(start.program, start.argv, start.envp);
  _exit(EXIT_NOT_STARTED);
}

int child_main(void* start) {
  become_reader(*static_cast<const ChildStart*>(start));
}

// Room for the child's few calls before the exec.
constexpr size_t CHILD_STACK_BYTES = 32 * 1024;

// Starts the child; its process id, or -1. The viewer's thread waits until the child has
// called exec (or ended). (ThreadSanitizer follows a child made by fork, which copies the
// viewer's memory, not one that shares it.)
pid_t start_child(ChildStart& start) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &start.mask);
  pid_t pid;
  if (ZOLT_TSAN) {
    pid = fork();
    if (pid == 0) become_reader(start);
  } else {
    // On the viewer's stack, which its thread does not use until the child has called exec.
    alignas(64) unsigned char stack[CHILD_STACK_BYTES];
    pid = clone(child_main, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  }
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
  errno = error;
  return pid;
}

// The environment of the child: the viewer's; the C library's allocator asked to back the
// reader's large blocks with huge pages, where the kernel gives them on request (a new
// process's first touch of each fresh page is most of the cost of a small model's read:
// Assimp's readers start with a 16 MiB buffer), the viewer's own tunables kept after it, so
// that they win; and in sanitizer builds the allocator's limits that stand in for the
// address-space limit (AddressSanitizer's shadow memory needs far more address space than the
// limit allows): no block larger than the limit, and no more blocks once the memory in use
// passes it.
struct ChildEnvironment {
  char* entries[MAX_ENVIRONMENT + 3];
  char tunables[1024];
  char sanitizer[512];
};

constexpr char TUNABLES[] = "GLIBC_TUNABLES=";
constexpr char HUGE_PAGES[] = "glibc.malloc.hugetlb=1";

// The entry that asks for huge pages, the viewer's tunables (`before`, or null) after it; null
// when they do not fit.
char* tunables_entry(ChildEnvironment& env, const char* before) {
  const int n = std::snprintf(env.tunables, sizeof env.tunables, "%s%s%s%s", TUNABLES, HUGE_PAGES,
                              before != nullptr ? ":" : "", before != nullptr ? before : "");
  return n > 0 && static_cast<size_t>(n) < sizeof env.tunables ? env.tunables : nullptr;
}

void make_environment(ChildEnvironment& env, const ReaderLimits& limits) {
  const char* const name = ZOLT_ASAN ? "ASAN_OPTIONS=" : "TSAN_OPTIONS=";
  const size_t name_length = std::strlen(name), tunables_length = std::strlen(TUNABLES);
  int n = 0;
  const char* before = "";
  const char* tunables = nullptr;
  for (char** e = environ; *e != nullptr && n < MAX_ENVIRONMENT; ++e) {
    if (ZOLT_SANITIZER_SHADOW && std::strncmp(*e, name, name_length) == 0) {
      before = *e + name_length;
      continue;
    }
    if (std::strncmp(*e, TUNABLES, tunables_length) == 0 && tunables == nullptr) {
      tunables = *e + tunables_length;
      continue;
    }
    env.entries[n++] = *e;
  }
  char* entry = tunables_entry(env, tunables);
  if (entry != nullptr)
    env.entries[n++] = entry;
  else if (tunables != nullptr)
    env.entries[n++] = const_cast<char*>(tunables - tunables_length);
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

// Copies what the child wrote to its standard error to ours: one part, or with `all` as much
// as the pipe holds (a child that writes on is not followed further).
void forward_errors(ReaderRun& run, bool all) {
  constexpr int PIPE_PARTS = 16;  // a pipe's 64 KiB
  char text[4096];
  for (int part = 0; part < (all ? PIPE_PARTS : 1) && run.err >= 0; ++part) {
    const ssize_t n = read(run.err, text, sizeof text);
    if (n > 0) {
      const ssize_t written = write(2, text, static_cast<size_t>(n));
      (void)written;
    } else {
      if (n == 0 || errno != EAGAIN) close_fd(run.err);
      return;
    }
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

// The child's process descriptor, or -1 where the kernel has none.
int process_descriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
#else
  (void)pid;
  return -1;
#endif
}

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
  // A pipe that holds a model's stream whole lets the reader write it and end without waiting
  // for the viewer to take each part (the largest a user may ask for; the default else).
  fcntl(out[1], F_SETPIPE_SZ, STREAM_PIPE_BYTES);
  ChildStart start = {program,  argv,   env.entries, {request[1], out[1], err[1]},
                      getpid(), limits, {}};
  const pid_t pid = start_child(start);
  for (int fd : start.fds) close(fd);
  if (pid < 0) {
    for (int fd : {request[0], out[0], err[0]}) close(fd);
    return false;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  run.pid = pid;
  run.pidfd = process_descriptor(pid);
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
  run.pidfd = ready.pidfd;
  run.limits = ready.limits;
  ready.pid = -1;
  ready.request = ready.out = ready.err = ready.pidfd = -1;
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
  // With both pipes closed the child is on its way out: its process descriptor tells when it
  // has ended (without one, look again soon).
  if (count == 0 && run.pidfd >= 0) fds[count++] = {run.pidfd, POLLIN, 0};
  const int wait = static_cast<int>(wait_ms < left ? wait_ms : left);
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
  forward_errors(run, false);
  if (!run.out_closed) return READER_RUNNING;
  // A whole stream is the reader's answer, whatever its end: it has written what it had to
  // say before it. The child is reaped by reader_stop once the stream is used, so that its end
  // (a large model's memory given back) overlaps the decoding.
  if (mesh_stream_whole(run.stream.data, static_cast<size_t>(run.stream.count))) {
    forward_errors(run, true);
    return LOAD_OK;
  }
  int status = 0;
  rusage usage{};
  const pid_t ended = wait4(run.pid, &status, WNOHANG, &usage);
  if (ended == 0) return READER_RUNNING;
  run.pid = -1;
  close_fd(run.request);
  close_fd(run.out);
  close_fd(run.err);
  close_fd(run.pidfd);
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
  close_fd(run.pidfd);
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
