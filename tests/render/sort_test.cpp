#include <gtest/gtest.h>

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

TEST(Sort, EqualDepthsEndInTheOrderOfThePartitioning) {
  std::vector<Polygon> p;
  auto e = entries({5, 1, 5, 3}, p);  // A, B, C, D
  sort_draw_list(e.data(), 4);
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
    sort_draw_list(e.data(), n);
    for (int i = 1; i < n; ++i) ASSERT_LE(e[i - 1].depth, e[i].depth) << i;
  }
}

}  // namespace
