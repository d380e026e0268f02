// Fill plans: the stretches of a polygon's rows between changes of edge, with the sides
// as they stand at each stretch's first row, stored after the plan's header. Drawing a
// band from them skips to its first row by multiplication, which is exactly where the
// row-by-row walk arrives, and writes with the fills' own span writers.

#include "render/fill.h"
#include "render/fill_spans.h"

namespace {

constexpr size_t HEADER = (sizeof(FillPlan) + 7) / 8 * 8;

template <int N>
EdgeRun<N>* runs_of(FillPlan& plan) {
  return reinterpret_cast<EdgeRun<N>*>(reinterpret_cast<unsigned char*>(&plan) + HEADER);
}

template <int N>
const EdgeRun<N>* runs_of(const FillPlan& plan) {
  return reinterpret_cast<const EdgeRun<N>*>(reinterpret_cast<const unsigned char*>(&plan) +
                                             HEADER);
}

size_t run_bytes(FillKind kind) {
  switch (kind) {
    case FillKind::gouraud:
      return sizeof(EdgeRun<1>);
    case FillKind::phong:
      return sizeof(EdgeRun<3>);
    default:
      return sizeof(EdgeRun<0>);
  }
}

// A polygon of n vertices changes edge at most n - 1 times below its first row.
int32_t most_runs(int32_t count) {
  return count > 1 ? count - 1 : 1;
}

template <int N, typename Attr>
size_t plan_runs(FillPlan& plan, const ClipVertex* vertices, int32_t count, Attr attr) {
  const int32_t runs = edge_plan<N>(vertices, count, attr, runs_of<N>(plan), most_runs(count));
  if (runs < 0) return 0;  // never, by the bound above
  plan.runs = static_cast<uint8_t>(runs);
  return HEADER + plan.runs * sizeof(EdgeRun<N>);
}

// The stretches with their first and last scan positions, whatever the kind.
template <int N>
void reach_of(const FillPlan& plan, int32_t& top, int32_t& bottom) {
  top = runs_of<N>(plan)[0].y;
  bottom = runs_of<N>(plan)[plan.runs - 1].y_end - 16;
}

}  // namespace

size_t fill_plan_room(FillKind kind, int32_t count) {
  const size_t room = HEADER + run_bytes(kind) * static_cast<size_t>(most_runs(count));
  return (room + 7) / 8 * 8;
}

size_t fill_plan(FillPlan& plan, FillKind kind, int32_t levels, const ClipVertex* vertices,
                 int32_t count) {
  plan.kind = kind;
  plan.runs = 0;
  plan.value = count > 0 ? vertices[0].value : 0;
  plan.levels = static_cast<int16_t>(levels);  // a palette's levels, an int16_t
  // A clip polygon holds at most MAX_CLIP_VERTICES; a count beyond it is read as that many.
  if (count > MAX_CLIP_VERTICES) count = MAX_CLIP_VERTICES;
  size_t bytes;
  switch (kind) {
    case FillKind::gouraud:
      bytes = plan_runs<1>(plan, vertices, count, value_attr);
      break;
    case FillKind::phong:
      bytes = plan_runs<3>(plan, vertices, count, normal_attr);
      break;
    default:
      bytes = plan_runs<0>(plan, vertices, count, no_attr);
      break;
  }
  return bytes == 0 ? 0 : (bytes + 7) / 8 * 8;
}

bool fill_plan_reach(const FillPlan& plan, int32_t& first_row, int32_t& last_row) {
  if (plan.runs == 0) return false;
  int32_t top, bottom;
  switch (plan.kind) {
    case FillKind::gouraud:
      reach_of<1>(plan, top, bottom);
      break;
    case FillKind::phong:
      reach_of<3>(plan, top, bottom);
      break;
    default:
      reach_of<0>(plan, top, bottom);
      break;
  }
  first_row = top >> 4;
  last_row = bottom >> 4;
  return true;
}

void fill_plan_rows(Bitmap& target, const FillPlan& plan, RowBand band) {
  switch (plan.kind) {
    case FillKind::gouraud:
      edge_plan_rows<1>(target, runs_of<1>(plan), plan.runs, band, GouraudSpan{});
      break;
    case FillKind::phong:
      edge_plan_rows<3>(target, runs_of<3>(plan), plan.runs, band,
                        PhongSpan{wrap32::wrap_mul(plan.value, plan.levels), plan.levels});
      break;
    default:
      edge_plan_rows<0>(target, runs_of<0>(plan), plan.runs, band,
                        FlatSpan{static_cast<uint8_t>(plan.value)});
      break;
  }
}
