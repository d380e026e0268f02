// Feeds arbitrary bytes to the whole model import, in-process: the reader's work (the checks,
// Assimp, the scene made a mesh stream, encoded), then the viewer's (the stream decoded and
// shaped, the object built). It checks what the import promises: a result from its set, an
// object within the object's limits whose every index is in range on success, an empty object
// on failure, and no block left behind either way.
//
// The input's first byte chooses the format, among every extension Assimp reads (the file is
// named with it); the rest is the file. Assimp itself is not instrumented, and its own faults
// are what the reader child contains in the viewer: here a crash, a stack overflow or a time
// limit inside Assimp's code ends only Assimp's read (the import goes on from "damaged file"),
// and a read that allocates more than READ_BUDGET is refused, as the child's address-space
// limit refuses it; memory errors that the sanitizer sees in the calls Assimp makes into the C
// library are left to Assimp. A fault anywhere else is the fuzzer's to report. Leaks inside Assimp
// are not counted (see __lsan_default_suppressions).

#include <link.h>
#include <sanitizer/lsan_interface.h>
#include <signal.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/model_reader.h"
#include "import_checks.h"
#include "model/loader.h"
#include "model/object.h"
#include "platform/mem.h"

namespace {

// Larger inputs only make the run slower: Assimp's readers are not what is searched here.
constexpr size_t LARGEST_INPUT = 64 * 1024;
// What one read may allocate through operator new, and the CPU time it may take.
constexpr size_t READ_BUDGET = size_t{512} << 20;
constexpr int READ_SECONDS = 2;

std::atomic<size_t> budget_used{0};
int highest_fd_before = 1023;  // descriptors above it a read left open when a fault ended it
std::atomic<bool> budget_on{false};

// The extensions Assimp reads, in its own order.
const std::vector<std::string>& extensions() {
  static const std::vector<std::string> list = [] {
    std::string all;
    Assimp::Importer().GetExtensionList(all);  // "*.3d;*.3ds;..."
    std::vector<std::string> out;
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find(';', at);
      if (end == std::string::npos) end = all.size();
      if (end > at + 1) out.push_back(all.substr(at + 1, end - at - 1));  // without the '*'
      at = end + 1;
    }
    return out;
  }();
  return list;
}

std::string scratch_path(const std::string& extension) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  return std::string(folder) + "/zolt-fuzz-import-" + std::to_string(getpid()) + extension;
}

// Assimp's faults: a signal while Assimp's own code runs (the library and what it calls, but
// for the reader's file access) ends the read by a jump back to it.
sigjmp_buf read_escape;
volatile sig_atomic_t reading = 0;
struct sigaction chained[NSIG];

void on_fault(int sig, siginfo_t* info, void* context) {
  if (reading && model_reader_in_assimp) {
    reading = 0;
    model_reader_in_assimp = 0;
    siglongjmp(read_escape, 1);
  }
  // Not Assimp's: the handler that was there reports it.
  const struct sigaction& before = chained[sig];
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_IGN && before.sa_handler != SIG_DFL) {
    before.sa_handler(sig);
  } else {
    signal(sig, SIG_DFL);
    raise(sig);
  }
}

// Assimp's library in memory, found once: the time limit ends a read only while the processor
// is in it, never inside the allocator or the C library, whose locks a jump would leave held.
uintptr_t assimp_start = 0, assimp_end = 0;

int find_assimp(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libassimp") == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    assimp_start = info->dlpi_addr + segment.p_vaddr;
    assimp_end = assimp_start + segment.p_memsz;
  }
  return 1;
}

bool pc_in_assimp(void* context) {
  const auto pc =
      static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  return pc >= assimp_start && pc < assimp_end;
}

// The CPU time of a read: once past, the read ends the next time Assimp's code runs.
void on_time(int, siginfo_t*, void* context) {
  if (reading && model_reader_in_assimp && pc_in_assimp(context)) {
    reading = 0;
    model_reader_in_assimp = 0;
    siglongjmp(read_escape, 1);
  }
}

void set_timer(int seconds, int repeat_ms) {
  itimerval timer = {};
  timer.it_value.tv_sec = seconds;
  timer.it_value.tv_usec = seconds == 0 && repeat_ms > 0 ? 1000 : 0;
  timer.it_interval.tv_usec = repeat_ms * 1000;
  setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}

// After libFuzzer's own handlers, which it sets after LLVMFuzzerInitialize.
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  dl_iterate_phdr(find_assimp, nullptr);
  static std::vector<char> stack(1 << 16);
  stack_t alternate = {};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  sigaltstack(&alternate, nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction action = {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigaction(sig, &action, &chained[sig]);
  }
  struct sigaction timing = {};
  timing.sa_sigaction = on_time;
  timing.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigaction(SIGVTALRM, &timing, nullptr);
}

// The reader's work in-process, its own faults contained; the stream as the child sends it.
bool read_contained(const std::string& path, ImportBuffer<uint8_t>& stream) {
  budget_used = 0;
  budget_on = true;
  reading = 1;
  set_timer(READ_SECONDS, 50);
  bool read = false;
  // What a fault leaves behind of Assimp's read (its importer, its scene) is never freed, as in
  // the reader child; the import's own blocks are counted by mem_live_blocks all the same.
  __lsan_disable();
  if (sigsetjmp(read_escape, 1) == 0) {
    read = model_read_stream(path.c_str(), ImportOptions{}, stream);
  } else {
    // Assimp's read ended by its fault: the reader child would have died of it. The files its
    // read had open are closed here, as the child's end would close them.
    for (int fd = highest_fd_before + 1; fd < 1024; ++fd) close(fd);
    stream.release();
    load_set_error_detail("the reader crashed");
    read = model_refusal_stream(LOAD_UNREADABLE, 0, stream);
  }
  __lsan_enable();
  reading = 0;
  set_timer(0, 0);
  budget_on = false;
  return read;
}

void* budgeted(size_t size, size_t alignment) {
  if (budget_on && budget_used.fetch_add(size) + size > READ_BUDGET) return nullptr;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t))
    block = std::malloc(size == 0 ? 1 : size);
  else if (posix_memalign(&block, alignment, size == 0 ? alignment : size) != 0)
    block = nullptr;
  return block;
}

}  // namespace

// Every allocation of C++ code, Assimp's among them, counted against the read's budget.
void* operator new(size_t size) {
  if (void* p = budgeted(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return budgeted(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return budgeted(size, 0);
}
void* operator new(size_t size, std::align_val_t a) {
  if (void* p = budgeted(size, static_cast<size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t a) {
  return operator new(size, a);
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return budgeted(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return budgeted(size, static_cast<size_t>(a));
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

// Assimp's readers leak on damaged files and when a fault ends their read: the blocks are
// the library's; the import's own are counted by mem_live_blocks below. libFuzzer's own record of
// the code it has seen is allocated through the operator new above, and a leak check once
// reported two of its blocks: they are libFuzzer's, not the import's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libassimp.so\nleak:libstdc++.so\nleak:libz.so\n"
         "leak:fuzzer::TracePC::UpdateObservedPCs\n";
}

// Memory errors that the sanitizer's interceptors see in calls Assimp makes (a strlen past
// the end of its own buffer) are Assimp's: left to run on, as in the reader child, whose
// handlers above end its read if they crash.
extern "C" const char* __asan_default_suppressions() {
  return "interceptor_via_lib:libassimp.so\n";
}

// Segmentation faults go to the handlers above first, which pass on what is not Assimp's.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > LARGEST_INPUT) return 0;
  install_handlers();
  const std::vector<std::string>& list = extensions();
  highest_fd_before = dup(0);
  close(highest_fd_before);
  --highest_fd_before;
  const std::string path = scratch_path("." + list[data[0] % list.size()]);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = size == 1 || std::fwrite(data + 1, 1, size - 1, file) == size - 1;
  if (std::fclose(file) != 0 || !written) return 0;

  const long live = mem_live_blocks();
  Object3D object{};
  ImportBuffer<uint8_t> stream;
  if (!read_contained(path, stream)) import_fault("no stream");
  const int result = import_object_from_stream(object, stream.data,
                                               static_cast<size_t>(stream.count), {}, nullptr);
  stream.release();
  check_import_result(result, object);
  object_free(&object);
  if (mem_live_blocks() != live) import_fault("blocks left behind");
  std::remove(path.c_str());
  return 0;
}
