// The depth sort of the draw list.
//
// Ties between equal depths are decided by exactly this partitioning, so it is kept as it
// is rather than handed to a library sort. Which part is sorted first does not change the
// result (the parts are disjoint); the smaller one is recursed into so that the stack
// stays within log2(count) frames. For the same reason the two parts may be sorted on two
// threads: each ends as it would alone. The first, largest partitions are made by all the
// threads together, with exactly the swaps the one-thread partition makes.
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

// --- The partition on several threads.
//
// The swaps of a partition follow from the part as it stands. The left scan stops at the
// positions L[0] < L[1] < ... whose depth is at or above the pivot, the right scan at the
// positions R[0] > R[1] > ... whose depth is at or below it (R ends at lo, the pivot's own
// place), and the k-th swap exchanges L[k] and R[k] while L[k] < R[k]: the positions
// between the two scans are untouched until they are scanned. So the m swaps are disjoint
// and may be made in any order on any thread once m is known, and the pivot then goes to
// j = R[m], or to L[m - 1] when R[m] lies at or below it (the right scan stops there, at
// what the last swap brought). m counts the L positions x with more R positions above x
// than L positions below it, which holds for a first run of L.
//
// The parts are cut into blocks. One job lists each block's L positions (ascending) and
// R positions (descending) into its own slice of two position arrays; the calling thread
// finds m and j of each part from the counts; a second job makes the swaps of each block's
// L positions with their partners.

constexpr int32_t SPLIT_BLOCK = 2048;
constexpr int32_t MAX_SPLIT_ENTRIES = 262144;  // larger lists start with one-thread partitions
constexpr int32_t MAX_SPLIT_BLOCKS = MAX_SPLIT_ENTRIES / SPLIT_BLOCK + 2 * MAX_WAITING;
constexpr int32_t MAX_SPLIT_LEVELS = 16;
// The levels go on while there are fewer than two parts a thread, each of which leaves two.
static_assert(4 * MAX_RENDER_THREADS <= MAX_WAITING);

struct SplitBlock {
  int32_t part;         // index into the level's parts
  int32_t first, end;   // positions lo + 1 .. hi of its part
  int32_t left_count;   // L positions in the block
  int32_t right_count;  // R positions in the block
  int32_t left_rank;    // rank of its first L position within the part
  int32_t right_above;  // R positions of the part above the block
};

struct SplitPart {
  int32_t lo, hi;
  int32_t first_block, blocks;
  int32_t swaps;     // m
  int32_t pivot_to;  // j
};

struct ParallelSplit {
  uint64_t* keys;
  SplitPart parts[MAX_WAITING];
  int32_t part_count;
  SplitBlock blocks[MAX_SPLIT_BLOCKS];
  int32_t block_count;
  int32_t left[MAX_SPLIT_ENTRIES];   // L positions, each block's at its own first position
  int32_t right[MAX_SPLIT_ENTRIES];  // R positions, likewise
};

ParallelSplit split;

// The slice of the position arrays a block writes: its own positions, counted from the
// start of the list (the blocks of one level never overlap).
int32_t* left_of(const SplitBlock& b) {
  return split.left + b.first;
}
int32_t* right_of(const SplitBlock& b) {
  return split.right + b.first;
}

void list_item(void*, int32_t index, int) {
  SplitBlock& b = split.blocks[index];
  const uint64_t* e = split.keys;
  const PivotBounds pivot(e[split.parts[b.part].lo]);
  int32_t* left = left_of(b);
  int32_t* right = right_of(b);
  int32_t nl = 0, nr = 0;
  for (int32_t p = b.first; p < b.end; ++p) {
    left[nl] = p;
    nl += pivot.at_or_above(e[p]);
  }
  for (int32_t p = b.end - 1; p >= b.first; --p) {
    right[nr] = p;
    nr += pivot.at_or_below(e[p]);
  }
  b.left_count = nl;
  b.right_count = nr;
}

// The block of a part that holds the L position of rank k (k below the part's L count).
const SplitBlock& block_of_left(const SplitPart& part, int32_t k) {
  int32_t a = part.first_block, z = part.first_block + part.blocks - 1;
  while (a < z) {  // the last block whose first rank is at most k
    const int32_t mid = (a + z + 1) / 2;
    if (split.blocks[mid].left_rank <= k)
      a = mid;
    else
      z = mid - 1;
  }
  return split.blocks[a];
}

// The block of a part that holds the R position of rank k, or the one before the part's
// first block when k passes the part's R positions.
int32_t right_block(const SplitPart& part, int32_t k) {
  int32_t a = part.first_block, z = part.first_block + part.blocks - 1;
  if (k >= split.blocks[a].right_above + split.blocks[a].right_count) return a - 1;
  while (a < z) {  // the first block whose R positions above it are at most k
    const int32_t mid = (a + z) / 2;
    if (split.blocks[mid].right_above <= k)
      z = mid;
    else
      a = mid + 1;
  }
  return a;
}

// The R position of rank k within the part, lo when k passes the part's R positions.
int32_t right_at(const SplitPart& part, int32_t k) {
  const int32_t a = right_block(part, k);
  if (a < part.first_block) return part.lo;
  const SplitBlock& b = split.blocks[a];
  return right_of(b)[k - b.right_above];
}

// R positions above x, less L positions below x, for the L position x of rank k.
int32_t surplus(const SplitPart& part, int32_t k) {
  const SplitBlock& b = block_of_left(part, k);
  const int32_t x = left_of(b)[k - b.left_rank];
  const int32_t* right = right_of(b);
  int32_t above = 0, below = b.right_count;  // R positions of the block above x: descending
  while (above < below) {
    const int32_t mid = (above + below) / 2;
    if (right[mid] > x)
      above = mid + 1;
    else
      below = mid;
  }
  return b.right_above + above - k;
}

// m and j of a part from its blocks' lists.
void find_swaps(SplitPart& part) {
  int32_t left_total = 0, right_total = 0;
  for (int32_t i = 0; i < part.blocks; ++i) {
    SplitBlock& b = split.blocks[part.first_block + i];
    b.left_rank = left_total;
    left_total += b.left_count;
  }
  for (int32_t i = part.blocks - 1; i >= 0; --i) {
    SplitBlock& b = split.blocks[part.first_block + i];
    b.right_above = right_total;
    right_total += b.right_count;
  }
  int32_t a = 0, z = left_total;  // the first rank whose surplus is below 1
  while (a < z) {
    const int32_t mid = (a + z) / 2;
    if (surplus(part, mid) >= 1)
      a = mid + 1;
    else
      z = mid;
  }
  part.swaps = a;
  int32_t j = right_at(part, a);
  if (a > 0) {
    const SplitBlock& b = block_of_left(part, a - 1);
    const int32_t last_left = left_of(b)[a - 1 - b.left_rank];
    if (j < last_left) j = last_left;
  }
  part.pivot_to = j;
}

void swap_item(void*, int32_t index, int) {
  const SplitBlock& b = split.blocks[index];
  const SplitPart& part = split.parts[b.part];
  const int32_t end =
      b.left_rank + b.left_count < part.swaps ? b.left_rank + b.left_count : part.swaps;
  uint64_t* e = split.keys;
  const int32_t* left = left_of(b);
  // The partners' ranks follow one another: their blocks are walked down from the first.
  int32_t r = b.left_rank < end ? right_block(part, b.left_rank) : 0;
  for (int32_t k = b.left_rank; k < end; ++k) {
    while (r >= part.first_block &&
           k >= split.blocks[r].right_above + split.blocks[r].right_count) {
      --r;
    }
    const int32_t partner = r >= part.first_block
                                ? right_of(split.blocks[r])[k - split.blocks[r].right_above]
                                : part.lo;
    std::swap(e[left[k - b.left_rank]], e[partner]);
  }
}

// Cuts the parts worth a shared partition into blocks; false when none is.
bool plan_level(const Part* parts, int32_t count, int32_t minimum) {
  split.part_count = 0;
  split.block_count = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (size_of(parts[i]) < minimum) continue;
    SplitPart& part = split.parts[split.part_count];
    part.lo = parts[i].lo;
    part.hi = parts[i].hi;
    part.first_block = split.block_count;
    for (int32_t p = part.lo + 1; p <= part.hi; p += SPLIT_BLOCK) {
      SplitBlock& b = split.blocks[split.block_count++];
      b.part = split.part_count;
      b.first = p;
      b.end = part.hi + 1 - p > SPLIT_BLOCK ? p + SPLIT_BLOCK : part.hi + 1;
    }
    part.blocks = split.block_count - part.first_block;
    ++split.part_count;
  }
  return split.part_count > 0;
}

// Partitions the large parts all threads together, level after level, while there are
// fewer than two parts for every thread; leaves the parts for the threads in `parts`.
int32_t split_levels(uint64_t* keys, Part* parts, int32_t count, int threads) {
  split.keys = keys;
  const int32_t minimum =
      render_split.shared_partition_min > 2 ? render_split.shared_partition_min : 2;
  for (int level = 0; level < MAX_SPLIT_LEVELS && count < 2 * threads; ++level) {
    if (!plan_level(parts, count, minimum)) break;
    thread_pool_run(list_item, nullptr, split.block_count);
    for (int32_t i = 0; i < split.part_count; ++i) find_swaps(split.parts[i]);
    thread_pool_run(swap_item, nullptr, split.block_count);
    // The parts that were not partitioned stay; each partitioned one becomes its two sides.
    Part next[MAX_WAITING];
    int32_t n = 0, done = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (done < split.part_count && parts[i].lo == split.parts[done].lo) {
        const SplitPart& part = split.parts[done++];
        std::swap(keys[part.lo], keys[part.pivot_to]);
        if (part.pivot_to - 1 > part.lo) next[n++] = Part{part.lo, part.pivot_to - 1};
        if (part.hi > part.pivot_to + 1) next[n++] = Part{part.pivot_to + 1, part.hi};
      } else {
        next[n++] = parts[i];
      }
    }
    count = n;
    for (int32_t i = 0; i < n; ++i) parts[i] = next[i];
  }
  return count;
}

}  // namespace

void sort_keys(uint64_t* keys, int32_t count) {
  if (count > 1) sort_range(keys, 0, count - 1);
}

void sort_keys_threaded(uint64_t* keys, int32_t count) {
  const int threads = thread_pool_size();
  if (count < render_split.threaded_sort_min || threads < 2) {
    sort_keys(keys, count);
    return;
  }
  Part parts[MAX_WAITING] = {Part{0, count - 1}};
  const int32_t part_count = count <= MAX_SPLIT_ENTRIES ? split_levels(keys, parts, 1, threads) : 1;
  threaded.keys = keys;
  threaded.hand_on_min = render_split.sort_hand_on_min > 2 ? render_split.sort_hand_on_min : 2;
  for (int32_t i = 0; i < part_count; ++i) threaded.waiting[i] = parts[i];
  threaded.waiting_count = part_count;
  threaded.unsorted.store(part_count, std::memory_order_relaxed);
  if (part_count > 0) thread_pool_run(sort_item, nullptr, threads);
}
