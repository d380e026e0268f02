// Letter-box geometry and pointer mapping.
#include "platform/view_fit.h"

#include <cstdint>

// Pure integer geometry without shared state: a window size yields a centred 4:3 rectangle, which
// the other functions take to choose whole-number scales or to turn window positions into picture
// units.
ViewRect view_fit(int width, int height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  ViewRect r{0, 0, width, height};
  // Cross-multiplied to avoid a fractional ratio: 1000x600 gives 3000 > 2400, so w is 800 and x is
  // 100.
  if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
    r.w = static_cast<int>(static_cast<int64_t>(height) * 4 / 3);
    if (r.w < 1) r.w = 1;
    r.x = (width - r.w) / 2;
  } else {
    r.h = static_cast<int>(static_cast<int64_t>(width) * 3 / 4);
    if (r.h < 1) r.h = 1;
    r.y = (height - r.h) / 2;
  }
  return r;
}

void view_sharp_factors(const ViewRect& rect, int* fx, int* fy) {
  *fx = rect.w / 320 > 1 ? rect.w / 320 : 1;
  *fy = rect.h / 200 > 1 ? rect.h / 200 : 1;
}

namespace {
// floor((2 * (p - origin) + 1) * units / (2 * size)): the pixel centre, rounded down.
int map_axis(int p, int origin, int size, int units) {
  int64_t num = (2 * static_cast<int64_t>(p - origin) + 1) * units;
  int64_t den = 2 * static_cast<int64_t>(size);
  int64_t q = num / den;
  // Division truncates toward zero, so one pixel left of a 640-wide picture (-640 / 1280) would
  // give 0, not -1.
  if (num % den != 0 && num < 0) --q;
  return static_cast<int>(q);
}
}  // namespace

void view_map_pointer(const ViewRect& rect, int wx, int wy, int* x, int* y) {
  *x = map_axis(wx, rect.x, rect.w, 640);
  *y = map_axis(wy, rect.y, rect.h, 200);
}
