// The desktop's build of the page's benchmark has no page: its frame ends with the RGBA picture,
// and nothing waits between batches.
#include <cstdint>

void page_present(const uint32_t*) {}
void page_yield() {}
