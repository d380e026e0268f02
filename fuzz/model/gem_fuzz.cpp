// libFuzzer target: the GEM loader on arbitrary bytes.
#include "loader_fuzz.h"
#include "model/gem_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_loader(data, size, "fuzz_input.GEM", load_gem);
}
