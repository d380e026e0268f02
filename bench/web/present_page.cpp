// The page's present and yield in the page's benchmark: the page puts the RGBA picture into
// its canvas, and gets a turn between batches.
#include <cstdint>

extern "C" __attribute__((import_module("zolt"), import_name("present"))) void zolt_present(
    const uint32_t* rgba);

void page_present(const uint32_t* rgba) {
  zolt_present(rgba);
}

namespace {
alignas(16) uint8_t suspended_stack[16 * 1024];
}  // namespace

extern "C" __attribute__((import_module("zolt"), import_name("sleep"))) void zolt_suspend(
    double ms, uint8_t* stack, int32_t size);

// Between batches the page's event loop gets its turn, as the program gives it between
// frames; it also makes the benchmark asyncified as the program is, at the same cost.
void page_yield() {
  zolt_suspend(0, suspended_stack, sizeof suspended_stack);
}
