// A stand-in for zolt-reader in the tests of the launcher (ZOLT_READER names it), taking its
// request as zolt-reader does. What it does comes from the model's name: "sleep" sleeps, "spin"
// spins on the CPU, "crash" dies of a segmentation fault, "orphan" closes its output and sleeps,
// "hog" allocates and touches memory without end; any other name has its file's bytes sent as the
// stream, and then "linger" closes its output and sleeps, and "mask" sends them only when the
// signals it starts with blocked are SIGUSR2 alone (of SIGUSR2, SIGXCPU, SIGBUS and SIGTERM),
// else dies of a segmentation fault.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  // The request: a line of options, then the path.
  static char request[8192];
  size_t got = 0;
  for (ssize_t n; (n = read(0, request + got, sizeof request - 1 - got)) > 0;) got += n;
  request[got] = '\0';
  const char* newline = std::strchr(request, '\n');
  if (newline == nullptr) return 2;
  const char* path = newline + 1;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  if (std::strncmp(name, "sleep", 5) == 0) {
    sleep(60);
  } else if (std::strncmp(name, "spin", 4) == 0) {
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
  } else if (std::strncmp(name, "crash", 5) == 0) {
    raise(SIGSEGV);
  } else if (std::strncmp(name, "orphan", 6) == 0) {
    close(1);
    sleep(60);
  } else if (std::strncmp(name, "hog", 3) == 0) {
    for (;;) {
      void* block = std::malloc(1 << 24);
      if (block == nullptr) return 70;  // as the reader ends when its memory runs out
      std::memset(block, 1, 1 << 24);
    }
  }
  if (std::strncmp(name, "mask", 4) == 0) {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGUSR2) != 1 || sigismember(&blocked, SIGXCPU) != 0 ||
        sigismember(&blocked, SIGBUS) != 0 || sigismember(&blocked, SIGTERM) != 0)
      raise(SIGSEGV);
  }
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 1;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    if (std::fwrite(buffer, 1, n, stdout) != n) return 1;
  }
  if (std::strncmp(name, "linger", 6) == 0) {
    std::fflush(stdout);
    close(1);
    sleep(60);
  }
  return 0;
}
