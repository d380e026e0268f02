// The libFuzzer entry point of one reader: the input becomes a file, the file goes through
// the reader, and a broken promise stops the run as a crash with its reason.

#include <cstdio>

#include "replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = replay_input_file(data, size);
  if (path == nullptr) return 0;
  if (const char* fault = ZOLT_FUZZ_REPLAY(path)) {
    std::fprintf(stderr, "reader fault: %s\n", fault);
    __builtin_trap();
  }
  return 0;
}
