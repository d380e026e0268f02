// The depth sort of the draw list.
//
// Ties between equal depths are decided by exactly this partitioning, so it is kept as it
// is rather than handed to a library sort. Which part is sorted first does not change the
// result (the parts are disjoint); the smaller one is recursed into so that the stack
// stays within log2(count) frames.

#include <utility>

#include "render/render_internal.h"

namespace {

void sort_range(DrawListEntry* e, int32_t lo, int32_t hi) {
  while (lo < hi) {
    const int32_t pivot = e[lo].depth;
    int32_t i = lo + 1;
    int32_t j = hi;
    for (;;) {
      while (i <= hi && e[i].depth < pivot) ++i;
      while (e[j].depth > pivot) --j;  // stops at lo at the latest
      if (i >= j) break;
      std::swap(e[i], e[j]);
      ++i;
      --j;
    }
    std::swap(e[lo], e[j]);
    if (j - lo < hi - j) {
      sort_range(e, lo, j - 1);
      lo = j + 1;
    } else {
      sort_range(e, j + 1, hi);
      hi = j - 1;
    }
  }
}

}  // namespace

void sort_draw_list(DrawListEntry* entries, int32_t count) {
  if (count > 1) sort_range(entries, 0, count - 1);
}
