#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <iterator>
#include <utility>
#include <vector>

#include "render/render_internal.h"

namespace {

std::vector<DrawListEntry> entries(const std::vector<int32_t>& depths,
                                   std::vector<Polygon>& polys) {
  polys.assign(depths.size(), Polygon{});
  std::vector<DrawListEntry> e;
  for (size_t i = 0; i < depths.size(); ++i) {
    DrawListEntry entry{};
    entry.depth = depths[i];
    entry.polygon = &polys[i];
    e.push_back(entry);
  }
  return e;
}

// The other work the threaded sort does on the way: a count for each item.
constexpr int32_t FILLERS = 37;
std::atomic<int32_t> filled[FILLERS];

void count_filler(void*, int32_t index, int) {
  filled[index].fetch_add(1, std::memory_order_relaxed);
}

// Sorts the entries through their keys, as the frame pass does; the threaded sort does
// every item of the other work once.
void sort_entries(DrawListEntry* e, int32_t count, bool threaded = false) {
  std::vector<uint64_t> keys;
  for (int32_t i = 0; i < count; ++i) keys.push_back(depth_key(e[i].depth, uint32_t(i)));
  if (threaded) {
    for (auto& f : filled) f.store(0);
    sort_keys_threaded(keys.data(), count, count_filler, FILLERS);
    for (int32_t i = 0; i < FILLERS; ++i) EXPECT_EQ(filled[i].load(), 1) << "filler " << i;
  } else {
    sort_keys(keys.data(), count);
  }
  const std::vector<DrawListEntry> entered(e, e + count);
  for (int32_t i = 0; i < count; ++i) e[i] = entered[key_place(keys[i])];
}

// The partitioning as written, one entry at a time: the order every sort must leave.
int32_t reference_partition(DrawListEntry* e, int32_t lo, int32_t hi) {
  const int32_t pivot = e[lo].depth;
  int32_t i = lo + 1, j = hi;
  for (;;) {
    while (i <= hi && e[i].depth < pivot) ++i;
    while (e[j].depth > pivot) --j;
    if (i >= j) break;
    std::swap(e[i], e[j]);
    ++i;
    --j;
  }
  std::swap(e[lo], e[j]);
  return j;
}

void reference_sort(DrawListEntry* e, int32_t lo, int32_t hi) {
  if (lo >= hi) return;
  const int32_t j = reference_partition(e, lo, hi);
  reference_sort(e, lo, j - 1);
  reference_sort(e, j + 1, hi);
}

// Lists of every shape that matters for ties, at sizes on both sides of the blocks.
std::vector<std::vector<int32_t>> tie_shapes() {
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::vector<std::vector<int32_t>> shapes;
  // The ends of the depth range and the values around 0, where the keys' sign bit turns.
  const int32_t ends[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
  for (int n : {6, 11, 17, 40, 130, 300, 5000, 40000, 70000}) {
    std::vector<int32_t> few, wide, extreme, descending, pipes, same(n, 3);
    for (int i = 0; i < n; ++i) {
      few.push_back(static_cast<int32_t>(next() >> 28));  // 16 depths: ties everywhere
      wide.push_back(static_cast<int32_t>(next() >> 1) - (1 << 30));
      extreme.push_back(ends[next() % std::size(ends)]);
      descending.push_back(n - i);
      pipes.push_back(i < n / 2 ? i : n - i);
    }
    for (auto* shape : {&few, &wide, &extreme, &same}) shapes.push_back(*shape);
    // These take the partitioning's deepest recursion: quadratic, so kept short.
    if (n <= 5000) {
      for (auto* shape : {&descending, &pipes}) shapes.push_back(*shape);
    }
  }
  return shapes;
}

TEST(Sort, LeavesTiesInTheOrderOfThePartitioningAsWritten) {
  for (const auto& depths : tie_shapes()) {
    std::vector<Polygon> p;
    auto sorted = entries(depths, p), reference = sorted;
    sort_entries(sorted.data(), static_cast<int32_t>(sorted.size()));
    reference_sort(reference.data(), 0, static_cast<int32_t>(reference.size()) - 1);
    for (size_t i = 0; i < sorted.size(); ++i) {
      ASSERT_EQ(sorted[i].polygon, reference[i].polygon) << depths.size() << " entries, at " << i;
    }
  }
}

TEST(Sort, EqualDepthsEndInTheOrderOfThePartitioning) {
  std::vector<Polygon> p;
  auto e = entries({5, 1, 5, 3}, p);  // A, B, C, D
  sort_entries(e.data(), 4);
  const Polygon* expected[] = {&p[1], &p[3], &p[0], &p[2]};  // B, D, A, C
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e[i].polygon, expected[i]) << i;
}

TEST(Sort, LongListsOfEveryShapeComeOutAscending) {
  const int n = 65535;
  std::vector<std::vector<int32_t>> shapes(4);
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    shapes[0].push_back(static_cast<int32_t>(seed >> 8) % 5000);
    shapes[1].push_back(n - i);  // descending: the deepest recursion of the partitioning
    shapes[2].push_back(7);
    shapes[3].push_back(i % 2 ? -i : i);
  }
  for (auto& depths : shapes) {
    std::vector<Polygon> p;
    auto e = entries(depths, p);
    sort_entries(e.data(), n);
    for (int i = 1; i < n; ++i) ASSERT_LE(e[i - 1].depth, e[i].depth) << i;
  }
}

// The threaded sort, whose parts are handed from thread to thread while the threads without
// one do other work, leaves ties in the order the one-thread sort leaves them, whatever the
// shape of the list and the split.
TEST(Sort, ThreadedSortLeavesTiesAsOneThreadDoes) {
  const auto shapes = tie_shapes();
  RenderSplit fine = RENDER_SPLIT_DEFAULT;
  fine.threaded_sort_min = 16;
  fine.sort_hand_on_min = 8;
  for (int threads : {2, 3, 8}) {
    render_set_threads(threads);
    for (const RenderSplit& split_ : {RENDER_SPLIT_DEFAULT, fine}) {
      render_split = split_;
      for (const auto& depths : shapes) {
        std::vector<Polygon> p;
        auto one = entries(depths, p), many = one;
        sort_entries(one.data(), static_cast<int32_t>(one.size()));
        sort_entries(many.data(), static_cast<int32_t>(many.size()), true);
        for (size_t i = 0; i < one.size(); ++i) {
          ASSERT_EQ(many[i].polygon, one[i].polygon)
              << threads << " threads, " << depths.size() << " entries, at " << i;
        }
      }
    }
  }
  render_split = RENDER_SPLIT_DEFAULT;
  render_set_threads(1);
}

}  // namespace
