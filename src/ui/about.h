#pragma once
// The About picture effect, stepped once per frame after the scene and the menu: the
// picture zooms in from very close, rests, then (on a fast enough machine) spins through
// a full turn and flies off toward the viewer while still turning. The spin and fly-off
// draw the picture as a rotated textured quadrilateral through the renderer's clipper.
// Depends on gfx2d (zoomed copy), math3d (trig tables), render (clipper), platform (clock).

#include <cstdint>

#include "platform/bitmap.h"

struct ClipPolygon;

enum AboutState : uint8_t {
  ABOUT_INACTIVE = 0,
  ABOUT_ZOOM_IN = 1,
  ABOUT_HOLD = 2,
  ABOUT_SPIN = 3,
  ABOUT_FLY_OFF = 4,
};

struct AboutEffect {
  int32_t start_scale;  // zoom divisor of the first frame
  int32_t end_scale;    // zoom divisor at rest (128 = natural size)
  int32_t scale;        // current divisor, 16.16 fixed point
  int32_t scale_step;   // change of scale per frame, 16.16
  int32_t hold_ticks;   // frame-clock ticks the picture rests
  int32_t hold_start;   // tick at which the rest began
  uint8_t state;        // AboutState
  int32_t rotate;       // nonzero: spin and fly off after the rest
  int32_t steps_left;   // frames left for the fly-off
  Bitmap* picture;
  Bitmap* target;
};

// The spin of the one effect of the program: angle and its growth, in degrees, and the
// tick of the previous spin or fly-off frame.
extern float about_angle;
extern float about_angle_step;
extern int32_t about_last_tick;

// Starts (or restarts) the effect; does nothing when steps is 0 or start > end.
void about_start(AboutEffect& effect, Bitmap* target, Bitmap* picture, int32_t start_scale,
                 int32_t end_scale, int16_t steps, uint8_t rotate, int32_t hold_ticks);
// One frame of the effect; nothing while it is inactive.
void about_step(AboutEffect& effect);
// Draws the picture turned by angle degrees about (cx, cy), at 128 / divisor of its size.
void draw_rotated(Bitmap& target, const Bitmap& picture, int16_t cx, int16_t cy, int32_t divisor,
                  float angle);
// Fills a convex, clockwise polygon (x, y in 1/16 pixel; u, v in 1/16 texel) with the
// texture's pixels, unfiltered.
void fill_textured_polygon(Bitmap& target, const Bitmap& texture, const ClipPolygon& polygon);
