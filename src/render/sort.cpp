// The depth sort of the draw list.
//
// Ties between equal depths are decided by exactly this partitioning, so it is kept as it
// is rather than handed to a library sort. Which part is sorted first does not change the
// result (the parts are disjoint); the smaller one is recursed into so that the stack
// stays within log2(count) frames. For the same reason the two parts may be sorted on two
// threads: each ends as it would alone.

#include <atomic>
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

struct Part {
  int32_t lo, hi;
};

int32_t size_of(const Part& part) {
  return part.hi - part.lo + 1;
}

// The threaded sort keeps the parts that wait for a thread on a stack: every thread that
// takes part in the job takes a part, partitions it while it is large, handing the larger
// side back to the stack each time, and sorts the rest whole.

constexpr int32_t MAX_WAITING = 256;

struct ThreadedSort {
  DrawListEntry* entries;
  int32_t hand_on_min;  // smaller parts are sorted by the thread that holds them
  std::mutex mutex;
  Part waiting[MAX_WAITING];
  int32_t waiting_count;
  std::atomic<int32_t> unsorted;  // parts waiting or in a thread's hands
};

ThreadedSort threaded;

bool hand_on(const Part& part) {
  std::lock_guard<std::mutex> lock(threaded.mutex);
  if (threaded.waiting_count == MAX_WAITING) return false;
  threaded.unsorted.fetch_add(1, std::memory_order_relaxed);
  threaded.waiting[threaded.waiting_count++] = part;
  return true;
}

bool take(Part& part) {
  std::lock_guard<std::mutex> lock(threaded.mutex);
  if (threaded.waiting_count == 0) return false;
  part = threaded.waiting[--threaded.waiting_count];
  return true;
}

void sort_part(Part part) {
  DrawListEntry* e = threaded.entries;
  while (size_of(part) >= threaded.hand_on_min) {
    const int32_t j = partition(e, part.lo, part.hi);
    Part lower{part.lo, j - 1}, upper{j + 1, part.hi};
    if (size_of(lower) > size_of(upper)) std::swap(lower, upper);
    if (!hand_on(upper)) sort_range(e, upper.lo, upper.hi);
    part = lower;
  }
  sort_range(e, part.lo, part.hi);
}

// One thread's share: parts until none is left. A thread that comes late finds nothing.
void sort_item(void*, int32_t, int) {
  for (int idle = 0;;) {
    Part part;
    if (take(part)) {
      sort_part(part);
      threaded.unsorted.fetch_sub(1, std::memory_order_acq_rel);
      idle = 0;
    } else if (threaded.unsorted.load(std::memory_order_acquire) == 0) {
      return;
    } else {
      thread_pool_wait(idle++);  // another thread is partitioning what it will hand on
    }
  }
}

}  // namespace

void sort_draw_list(DrawListEntry* entries, int32_t count) {
  if (count > 1) sort_range(entries, 0, count - 1);
}

void sort_draw_list_threaded(DrawListEntry* entries, int32_t count) {
  const int threads = thread_pool_size();
  if (count < render_split.threaded_sort_min || threads < 2) {
    sort_draw_list(entries, count);
    return;
  }
  threaded.entries = entries;
  threaded.hand_on_min = render_split.sort_hand_on_min > 2 ? render_split.sort_hand_on_min : 2;
  threaded.waiting[0] = Part{0, count - 1};
  threaded.waiting_count = 1;
  threaded.unsorted.store(1, std::memory_order_relaxed);
  thread_pool_run(sort_item, nullptr, threads);
}
