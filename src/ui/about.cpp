// The About effect: zoom-in, hold, spin and fly-off, and the affine texture filler that
// draws the turning picture.
#include "ui/about.h"

#include "gfx2d/bitmap.h"
#include "math3d/trig.h"
#include "platform/clock.h"
#include "render/clip.h"

float about_angle = 0.0f;
float about_angle_step = 0.0f;
int32_t about_last_tick = 0;

namespace {

// The spin starts at half a degree per frame and gains 0.1 degree per frame; the fly-off
// and every catch-up after a slow frame gain 0.14. All in single precision.
constexpr float SPIN_START_STEP = 0.5f;
constexpr float SPIN_STEP_GAIN = 0.1f;
constexpr float FLY_STEP_GAIN = 0.14f;
// The spin hands over to the fly-off at 359 degrees, not 360, as it always has.
constexpr float SPIN_END_ANGLE = 359.0f;
// Half height of the quadrilateral per 128: 129, not 128, so the turning picture is
// drawn 1/128 taller than its own proportion. Kept: it is how the effect has always looked.
constexpr int32_t HALF_HEIGHT_FACTOR = 129;
constexpr int32_t HALF_WIDTH_FACTOR = 128;
constexpr uint16_t CLIP_OPTIONS = CLIP_UV | CLIP_SCREEN_EDGES;  // 0x040F

// Top-left corner that centres the picture; halves rounded down.
int16_t centred(int outer, int inner) {
  return static_cast<int16_t>((outer - inner) >> 1);
}

void zoom_in(AboutEffect& e) {
  const int32_t divisor = e.scale >> 16;
  if (divisor > 0) {
    bitmap_copy_scaled(*e.target, *e.picture, centred(e.target->width, e.picture->width),
                       centred(e.target->height, e.picture->height), static_cast<int16_t>(divisor));
  }
  e.scale += e.scale_step;
  if ((e.scale >> 16) >= e.end_scale) {
    e.state = ABOUT_HOLD;
    e.hold_start = static_cast<int32_t>(ticks_now());
    e.scale = static_cast<int32_t>(static_cast<int64_t>(e.end_scale) * 65536);
  }
}

void hold(AboutEffect& e) {
  bitmap_copy(*e.target, *e.picture, centred(e.target->width, e.picture->width),
              centred(e.target->height, e.picture->height));
  const uint32_t now = ticks_now();
  if (now - static_cast<uint32_t>(e.hold_start) < static_cast<uint32_t>(e.hold_ticks)) return;
  if (e.rotate == 0) {
    e.state = ABOUT_INACTIVE;
    return;
  }
  e.state = ABOUT_SPIN;
  about_angle = 0.0f;
  about_angle_step = SPIN_START_STEP;
  about_last_tick = static_cast<int32_t>(now);
}

// Ticks since the previous spin or fly-off frame, compared with a tenth and a fifth of
// a second: 1 for a slow frame (catch up once), 2 for one too slow to go on, else 0.
int frame_lateness() {
  const uint32_t now = ticks_now();
  const uint32_t elapsed = now - static_cast<uint32_t>(about_last_tick);
  const auto rate = static_cast<uint32_t>(tick_rate);
  about_last_tick = static_cast<int32_t>(now);
  if (elapsed <= rate / 10) return 0;
  return elapsed > rate / 5 ? 2 : 1;
}

// The picture turned about the target's centre at a zoom divisor.
void draw_at_centre(AboutEffect& e, int32_t divisor) {
  Bitmap& target = *e.target;
  draw_rotated(target, *e.picture, static_cast<int16_t>(target.width / 2),
               static_cast<int16_t>(target.height / 2), divisor, about_angle);
}

// One turn step, the step itself growing by gain (single-precision arithmetic).
void turn(float gain) {
  about_angle += about_angle_step;
  about_angle_step += gain;
}

void spin(AboutEffect& e) {
  draw_at_centre(e, e.end_scale);
  turn(SPIN_STEP_GAIN);
  const int late = frame_lateness();
  if (late == 2) {
    e.state = ABOUT_INACTIVE;
  } else if (late == 1) {
    turn(FLY_STEP_GAIN);
  }
  if (about_angle >= SPIN_END_ANGLE) e.state = ABOUT_FLY_OFF;  // even after a too-slow frame
}

void fly_off(AboutEffect& e) {
  e.scale -= e.scale_step;
  if ((e.scale >> 16) > 0) draw_at_centre(e, e.scale >> 16);
  e.steps_left -= 1;
  if (e.steps_left <= 0) e.state = ABOUT_INACTIVE;
  turn(FLY_STEP_GAIN);
  const int late = frame_lateness();
  if (late == 2) {
    e.state = ABOUT_INACTIVE;
  } else if (late == 1) {
    turn(FLY_STEP_GAIN);
    e.steps_left -= 1;
  }
}

// One side of the polygon being walked down from the top vertex. Positions are carried
// times 4096: 16 fraction bits of a whole pixel or texel.
struct Chain {
  int vertex;  // vertex the current edge started from, then the one it ends at
  int direction;
  int32_t end_y;
  int32_t x, u, v;
  int32_t dx, du, dv;
};

int32_t wrap32(int64_t value) {
  return static_cast<int32_t>(value);
}

void next_edge(Chain& chain, const ClipPolygon& polygon) {
  const int count = polygon.count;
  const ClipVertex& p = polygon.vertices[chain.vertex];
  const int q_index = (chain.vertex + chain.direction + count) % count;
  const ClipVertex& q = polygon.vertices[q_index];
  const int32_t n = ((q.y - 1) >> 4) - ((p.y + 15) >> 4) + 1;  // scanlines covered
  chain.dx = wrap32((static_cast<int64_t>(q.x) - p.x) * 4096);
  chain.du = wrap32((static_cast<int64_t>(q.u) - p.u) * 4096);
  chain.dv = wrap32((static_cast<int64_t>(q.v) - p.v) * 4096);
  if (n > 0) {
    chain.dx /= n;
    chain.du /= n;
    chain.dv /= n;
  }
  chain.x = wrap32(static_cast<int64_t>(p.x) * 4096);
  chain.u = wrap32(static_cast<int64_t>(p.u) * 4096);
  chain.v = wrap32(static_cast<int64_t>(p.v) * 4096);
  chain.end_y = q.y;
  chain.vertex = q_index;
}

int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool in_texture(const Bitmap& texture, int64_t u, int64_t v) {
  return u >= 0 && v >= 0 && (u >> 16) < texture.width && (v >> 16) < texture.height;
}

int32_t clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

// Writes row j from the left to the right chain. Spans are cut to the target, and a span
// whose texture coordinates leave the texture (never for clipped input) is clamped.
void fill_span(Bitmap& target, const Bitmap& texture, int32_t j, const Chain& left,
               const Chain& right) {
  const int32_t a = ((left.x >> 12) + 15) >> 4;
  int32_t b = ((right.x >> 12) - 1) >> 4;
  const int32_t k = b - a + 1;
  if (k <= 0 || j < 0 || j >= target.height) return;
  const int32_t su = wrap32((static_cast<int64_t>(right.u) - left.u) / k);
  const int32_t sv = wrap32((static_cast<int64_t>(right.v) - left.v) / k);
  const int32_t first = a < 0 ? 0 : a;
  if (b > target.width - 1) b = target.width - 1;
  if (first > b) return;
  const int64_t u0 = left.u + static_cast<int64_t>(first - a) * su;
  const int64_t v0 = left.v + static_cast<int64_t>(first - a) * sv;
  const int64_t u1 = u0 + static_cast<int64_t>(b - first) * su;
  const int64_t v1 = v0 + static_cast<int64_t>(b - first) * sv;
  uint8_t* out = target.rows[j];
  int32_t u = wrap32(u0);
  int32_t v = wrap32(v0);
  if (in_texture(texture, u0, v0) && in_texture(texture, u1, v1)) {
    for (int32_t col = first; col <= b; ++col, u = add32(u, su), v = add32(v, sv)) {
      out[col] = texture.rows[v >> 16][u >> 16];
    }
    return;
  }
  for (int32_t col = first; col <= b; ++col, u = add32(u, su), v = add32(v, sv)) {
    out[col] =
        texture.rows[clamp(v >> 16, 0, texture.height - 1)][clamp(u >> 16, 0, texture.width - 1)];
  }
}

void step_chain(Chain& chain) {
  chain.x = add32(chain.x, chain.dx);
  chain.u = add32(chain.u, chain.du);
  chain.v = add32(chain.v, chain.dv);
}

}  // namespace

void about_start(AboutEffect& effect, Bitmap* target, Bitmap* picture, int32_t start_scale,
                 int32_t end_scale, int16_t steps, uint8_t rotate, int32_t hold_ticks) {
  if (steps == 0 || start_scale > end_scale) return;
  effect.picture = picture;
  effect.target = target;
  effect.start_scale = start_scale;
  effect.end_scale = end_scale;
  effect.scale = wrap32(static_cast<int64_t>(start_scale) * 65536);
  effect.scale_step = wrap32((static_cast<int64_t>(end_scale) - start_scale) * 65536 / steps);
  effect.hold_ticks = hold_ticks;
  effect.steps_left = steps;
  effect.rotate = rotate;
  effect.state = ABOUT_ZOOM_IN;
}

void about_step(AboutEffect& effect) {
  switch (effect.state) {
    case ABOUT_ZOOM_IN:
      zoom_in(effect);
      break;
    case ABOUT_HOLD:
      hold(effect);
      break;
    case ABOUT_SPIN:
      spin(effect);
      break;
    case ABOUT_FLY_OFF:
      fly_off(effect);
      break;
    default:
      break;
  }
}

void draw_rotated(Bitmap& target, const Bitmap& picture, int16_t cx, int16_t cy, int32_t divisor,
                  float angle) {
  if (divisor <= 0) return;
  const int32_t w = picture.width;
  const int32_t h = picture.height;
  const int32_t hx = 16 * ((w * HALF_WIDTH_FACTOR / 2) / divisor);
  const int32_t hy = 16 * ((h * HALF_HEIGHT_FACTOR / 2) / divisor);
  const int32_t corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  const int32_t texels[4][2] = {{0, 0}, {16 * w - 1, 0}, {16 * w - 1, 16 * h - 1}, {0, 16 * h - 1}};
  const int32_t i = angle_index(angle);
  const int64_t c = cos_table_fixed[i];
  const int64_t s = sin_table_fixed[i];
  clip_buffer.count = 4;
  for (int k = 0; k < 4; ++k) {
    const int64_t x = corners[k][0];
    const int64_t y = corners[k][1];
    ClipVertex& vertex = clip_buffer.vertices[k];
    vertex = ClipVertex{};
    // 32-bit products as the fixed-point rotation has always used, wrapping included.
    vertex.x = (wrap32(x * c - y * s) >> 14) + 16 * cx;
    vertex.y = (wrap32(x * s + y * c) >> 14) + 16 * cy;
    vertex.u = texels[k][0];
    vertex.v = texels[k][1];
  }
  clip_window.x_min = 0;
  clip_window.x_max = 16 * target.width - 1;
  clip_window.y_min = 0;
  clip_window.y_max = 16 * target.height - 1;
  clip_polygon(clip_buffer, CLIP_OPTIONS);
  fill_textured_polygon(target, picture, clip_buffer);
}

void fill_textured_polygon(Bitmap& target, const Bitmap& texture, const ClipPolygon& polygon) {
  const int count = polygon.count;
  if (count < 3 || count > MAX_CLIP_VERTICES || texture.width == 0 || texture.height == 0) return;
  int top = 0;
  for (int i = 0; i < count; ++i) {
    if (polygon.vertices[i].y <= polygon.vertices[top].y) top = i;  // ties: highest index
  }
  int32_t y = polygon.vertices[top].y;
  Chain left{top, -1, y - 1, 0, 0, 0, 0, 0, 0};
  Chain right{top, +1, y - 1, 0, 0, 0, 0, 0, 0};
  int edges_left = count;
  do {
    while (left.end_y <= y && edges_left > 0) {
      --edges_left;
      next_edge(left, polygon);
    }
    while (right.end_y <= y && edges_left > 0) {
      --edges_left;
      next_edge(right, polygon);
    }
    const int32_t bottom = left.end_y < right.end_y ? left.end_y : right.end_y;
    for (int32_t j = (y + 15) >> 4; y < bottom && j <= ((bottom - 1) >> 4); ++j, y += 16) {
      fill_span(target, texture, j, left, right);
      step_chain(left);
      step_chain(right);
    }
    y = bottom;
  } while (edges_left > 0);
}
