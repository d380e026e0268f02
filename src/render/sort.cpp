// The depth sort of the draw list.
//
// Ties between equal depths are decided by exactly this partitioning, so it is kept as it
// is rather than handed to a library sort. Which part is sorted first does not change the
// result (the parts are disjoint); the smaller one is recursed into so that the stack
// stays within log2(count) frames. For the same reason the two parts may be sorted on two
// threads: each ends as it would alone.

#include <mutex>
#include <utility>

#include "render/render_internal.h"
#include "render/thread_pool.h"

namespace {

// Partitions lo..hi about the depth of entry lo and returns where that entry ends.
inline int32_t partition(DrawListEntry* e, int32_t lo, int32_t hi) {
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
  return j;
}

void sort_range(DrawListEntry* e, int32_t lo, int32_t hi) {
  while (lo < hi) {
    const int32_t j = partition(e, lo, hi);
    if (j - lo < hi - j) {
      sort_range(e, lo, j - 1);
      lo = j + 1;
    } else {
      sort_range(e, j + 1, hi);
      hi = j - 1;
    }
  }
}

constexpr int32_t MAX_WAITING_PARTS = 256;

struct Part {
  int32_t lo, hi;
};

// The parts waiting for a worker, and the parts not yet sorted (waiting or in hand).
struct SortWork {
  DrawListEntry* entries;
  std::mutex mutex;
  Part waiting[MAX_WAITING_PARTS];
  int32_t waiting_count;
  std::atomic<int32_t> unsorted;
};

SortWork work;

bool hand_on(const Part& part) {
  std::lock_guard<std::mutex> lock(work.mutex);
  if (work.waiting_count == MAX_WAITING_PARTS) return false;
  work.unsorted.fetch_add(1, std::memory_order_relaxed);
  work.waiting[work.waiting_count++] = part;
  return true;
}

bool take(Part& part) {
  std::lock_guard<std::mutex> lock(work.mutex);
  if (work.waiting_count == 0) return false;
  part = work.waiting[--work.waiting_count];
  return true;
}

// Partitions a part while it is large, handing the larger side on and keeping the other.
void sort_part(Part part) {
  DrawListEntry* e = work.entries;
  // Below the hand-on size a part is sorted by the thread that holds it.
  const int32_t hand_on_min = render_split.sort_hand_on_min > 2 ? render_split.sort_hand_on_min : 2;
  while (part.hi - part.lo >= hand_on_min) {
    const int32_t j = partition(e, part.lo, part.hi);
    Part lower{part.lo, j - 1}, upper{j + 1, part.hi};
    if (lower.hi - lower.lo > upper.hi - upper.lo) std::swap(lower, upper);
    if (!hand_on(upper)) sort_range(e, upper.lo, upper.hi);
    part = lower;
  }
  sort_range(e, part.lo, part.hi);
}

void sort_job(void*, int) {
  for (int idle = 0;;) {
    Part part;
    if (take(part)) {
      sort_part(part);
      work.unsorted.fetch_sub(1, std::memory_order_acq_rel);
      idle = 0;
    } else if (work.unsorted.load(std::memory_order_acquire) == 0) {
      return;
    } else {
      thread_pool_wait(idle++);
    }
  }
}

}  // namespace

void sort_draw_list(DrawListEntry* entries, int32_t count) {
  if (count > 1) sort_range(entries, 0, count - 1);
}

void sort_draw_list_threaded(DrawListEntry* entries, int32_t count) {
  if (count < render_split.threaded_sort_min || thread_pool_size() < 2) {
    sort_draw_list(entries, count);
    return;
  }
  work.entries = entries;
  work.waiting[0] = Part{0, count - 1};
  work.waiting_count = 1;
  work.unsorted.store(1, std::memory_order_relaxed);
  thread_pool_run(sort_job, nullptr);
}
