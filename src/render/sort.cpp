// The depth sort of the draw list.
//
// Ties between equal depths are decided by exactly this partitioning, so it is kept as it
// is rather than handed to a library sort. Which part is sorted first does not change the
// result (the parts are disjoint); the smaller one is recursed into so that the stack
// stays within log2(count) frames. For the same reason the two parts may be sorted on two
// threads: each ends as it would alone. While the first, largest partitions leave too few
// parts for every thread, the threads without one do other work of the frame that needs
// nothing of the order (the fill plans): a partition shared by all threads costs more than
// one thread's, and the wait for it is filled anyway.
//
// What is sorted is a key of 8 bytes for each entry, the depth above the entry's place:
// half the bytes of an entry to move, and every comparison with the pivot's depth one
// comparison of whole keys with a bound.

#include <atomic>
#include <utility>

#include "render/render_internal.h"
#include "render/thread_pool.h"

namespace {

constexpr uint64_t PLACE_BITS = 0xFFFFFFFFu;

// The comparisons with the pivot's depth, as bounds on whole keys.
struct PivotBounds {
  uint64_t lowest;   // the smallest key of the pivot's depth
  uint64_t highest;  // the largest
  explicit PivotBounds(uint64_t pivot) : lowest(pivot & ~PLACE_BITS), highest(pivot | PLACE_BITS) {}
  bool at_or_above(uint64_t k) const { return k >= lowest; }
  bool at_or_below(uint64_t k) const { return k <= highest; }
  bool below(uint64_t k) const { return k < lowest; }
  bool above(uint64_t k) const { return k > highest; }
};

// Partitions lo..hi about the depth of key lo and returns where that key ends.
//
// The left scan stops at each depth at or above the pivot, the right scan at each depth at
// or below it, and the two stops are swapped until the scans meet. While the unscanned
// middle holds two blocks, the stops of a block at each end are found without branches
// and swapped pair by pair, exactly the swaps the scans make one at a time: every stop of
// the left block lies below every stop of the right one. A block is as long as the middle
// leaves room for, beside the other block's stops still unswapped, down to a few keys; the
// last stretch is scanned one key at a time, from where the blocks left off.
constexpr int32_t SCAN_BLOCK = 64;
constexpr int32_t SMALLEST_BLOCK = 4;

inline int32_t partition(uint64_t* e, int32_t lo, int32_t hi) {
  const PivotBounds pivot(e[lo]);
  int32_t i = lo + 1;  // the left block starts here
  int32_t j = hi;      // the right block ends here
  uint8_t left[SCAN_BLOCK], right[SCAN_BLOCK];
  int32_t left_start = 0, left_count = 0, left_size = 0;
  int32_t right_start = 0, right_count = 0, right_size = 0;
  for (;;) {
    const int32_t middle = j - i + 1;
    // Room for a new block: beside the other one's stops, or half the middle for both.
    if (left_count == 0 && right_count == 0) {
      left_size = right_size = middle / 2 < SCAN_BLOCK ? middle / 2 : SCAN_BLOCK;
      if (left_size < SMALLEST_BLOCK) break;
    } else if (left_count == 0) {
      const int32_t room = middle - right_size;
      left_size = room < SCAN_BLOCK ? room : SCAN_BLOCK;
      if (left_size < SMALLEST_BLOCK) break;
    } else if (right_count == 0) {
      const int32_t room = middle - left_size;
      right_size = room < SCAN_BLOCK ? room : SCAN_BLOCK;
      if (right_size < SMALLEST_BLOCK) break;
    }
    if (left_count == 0) {
      left_start = 0;
      for (int32_t k = 0; k < left_size; ++k) {
        left[left_count] = static_cast<uint8_t>(k);
        left_count += pivot.at_or_above(e[i + k]);
      }
    }
    if (right_count == 0) {
      right_start = 0;
      for (int32_t k = 0; k < right_size; ++k) {
        right[right_count] = static_cast<uint8_t>(k);
        right_count += pivot.at_or_below(e[j - k]);
      }
    }
    const int32_t pairs = left_count < right_count ? left_count : right_count;
    for (int32_t k = 0; k < pairs; ++k) {
      std::swap(e[i + left[left_start + k]], e[j - right[right_start + k]]);
    }
    left_count -= pairs;
    right_count -= pairs;
    left_start += pairs;
    right_start += pairs;
    if (left_count == 0) i += left_size;
    if (right_count == 0) j -= right_size;
  }
  // A block with stops left over: the scan resumes at its first one.
  if (left_count != 0) i += left[left_start];
  if (right_count != 0) j -= right[right_start];
  for (;;) {
    while (i <= hi && pivot.below(e[i])) ++i;
    while (pivot.above(e[j])) --j;  // stops at lo at the latest
    if (i >= j) break;
    std::swap(e[i], e[j]);
    ++i;
    --j;
  }
  std::swap(e[lo], e[j]);
  return j;
}

void sort_range(uint64_t* e, int32_t lo, int32_t hi) {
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
  uint64_t* keys;
  int32_t hand_on_min;    // smaller parts are sorted by the thread that holds them
  std::atomic_flag lock;  // clear from the start (C++20)
  Part waiting[MAX_WAITING];
  int32_t waiting_count;
  std::atomic<int32_t> unsorted;  // parts waiting or in a thread's hands
  PoolItem filler;                // the other work, for threads with no part
  int32_t fillers;
  std::atomic<int32_t> next_filler;
};

ThreadedSort threaded;

// The stack is held for a few instructions at a time: a thread that finds it taken spins
// rather than sleeping in the system, which would cost more than the whole wait.
struct SpinLock {
  explicit SpinLock(std::atomic_flag& flag) : flag_(flag) {
    for (int round = 0; flag_.test_and_set(std::memory_order_acquire); ++round) {
      thread_pool_wait(round);
    }
  }
  ~SpinLock() { flag_.clear(std::memory_order_release); }
  std::atomic_flag& flag_;
};

bool hand_on(const Part& part) {
  SpinLock lock(threaded.lock);
  if (threaded.waiting_count == MAX_WAITING) return false;
  threaded.unsorted.fetch_add(1, std::memory_order_relaxed);
  threaded.waiting[threaded.waiting_count++] = part;
  return true;
}

bool take(Part& part) {
  SpinLock lock(threaded.lock);
  if (threaded.waiting_count == 0) return false;
  part = threaded.waiting[--threaded.waiting_count];
  return true;
}

void sort_part(Part part) {
  uint64_t* e = threaded.keys;
  while (size_of(part) >= threaded.hand_on_min) {
    const int32_t j = partition(e, part.lo, part.hi);
    Part lower{part.lo, j - 1}, upper{j + 1, part.hi};
    if (size_of(lower) > size_of(upper)) std::swap(lower, upper);
    if (!hand_on(upper)) sort_range(e, upper.lo, upper.hi);
    part = lower;
  }
  sort_range(e, part.lo, part.hi);
}

// Does one item of the other work, if one is left.
bool fill(int worker) {
  if (threaded.next_filler.load(std::memory_order_relaxed) >= threaded.fillers) return false;
  const int32_t i = threaded.next_filler.fetch_add(1, std::memory_order_relaxed);
  if (i >= threaded.fillers) return false;
  threaded.filler(nullptr, i, worker);
  return true;
}

// One thread's share: parts until none is left, the other work while none is waiting. A
// thread that comes late finds nothing.
void sort_item(void*, int32_t, int worker) {
  for (int idle = 0;;) {
    Part part;
    if (take(part)) {
      sort_part(part);
      threaded.unsorted.fetch_sub(1, std::memory_order_acq_rel);
      idle = 0;
    } else if (fill(worker)) {
      idle = 0;
    } else if (threaded.unsorted.load(std::memory_order_acquire) == 0) {
      return;
    } else {
      thread_pool_wait(idle++);  // another thread is partitioning what it will hand on
    }
  }
}

}  // namespace

void sort_keys(uint64_t* keys, int32_t count) {
  if (count > 1) sort_range(keys, 0, count - 1);
}

void sort_keys_threaded(uint64_t* keys, int32_t count, PoolItem filler, int32_t fillers) {
  const int threads = thread_pool_size();
  if (count < render_split.threaded_sort_min || threads < 2) {
    thread_pool_run(filler, nullptr, fillers);
    sort_keys(keys, count);
    return;
  }
  threaded.keys = keys;
  threaded.hand_on_min = render_split.sort_hand_on_min > 2 ? render_split.sort_hand_on_min : 2;
  threaded.waiting[0] = Part{0, count - 1};
  threaded.waiting_count = 1;
  threaded.unsorted.store(1, std::memory_order_relaxed);
  threaded.filler = filler;
  threaded.fillers = fillers;
  threaded.next_filler.store(0, std::memory_order_relaxed);
  thread_pool_run(sort_item, nullptr, threads);
}
