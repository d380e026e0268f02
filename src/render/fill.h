#pragma once
// The scan-line fills and the line drawer. They read a clip polygon whose screen points
// (4 fraction bits) lie inside the target bitmap, allocate nothing and use no floating point.

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "render/clip.h"

// A band of pixel rows, first_row .. end_row - 1: where a worker of the pool draws.
struct RowBand {
  int32_t first_row;
  int32_t end_row;
};

// Fills in the low byte of vertices[0].value.
void fill_flat(Bitmap& target, const ClipPolygon& polygon);
// Fills with the per-vertex palette indices in `value`, interpolated linearly.
void fill_gouraud(Bitmap& target, const ClipPolygon& polygon);
// Fills ramp vertices[0].value with a level per pixel from the interpolated normals.
void fill_phong(Bitmap& target, int32_t levels, const ClipPolygon& polygon);
// Draws the closed outline in the low byte of vertices[0].value.
void draw_outline(Bitmap& target, const ClipPolygon& polygon);
// Draws the closed outline of the `count` vertices at `vertices` in the given colour.
void draw_outline(Bitmap& target, const ClipVertex* vertices, int32_t count, uint8_t colour);
// Draws a line between two screen points (4 fraction bits); no clipping.
void draw_line(Bitmap& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);

// The same for the `count` vertices at `vertices`, drawing only the pixels of one band of
// rows: each of them gets the value the whole fill or line gives it, and no pixel outside
// the band is written.
void fill_flat_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band);
void fill_gouraud_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band);
void fill_phong_rows(Bitmap& target, int32_t levels, const ClipVertex* vertices, int32_t count,
                     RowBand band);
// The closed outline in the given colour.
void draw_outline_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, uint8_t colour,
                       RowBand band);

// A polygon's fill worked out once (its edges walked, every division made) and then drawn
// band by band, each band writing exactly the pixels the fill writes there: the banded
// drawing makes one for each polygon that reaches into several bands.
enum class FillKind : uint8_t { flat, gouraud, phong };

struct FillPlan {
  FillKind kind;
  uint8_t runs;    // stretches of rows between changes of edge, stored after the plan
  int16_t levels;  // Phong: the shade levels
  int32_t value;   // vertices[0].value: the flat colour, the Phong ramp
};

// The bytes a plan of a polygon of `count` vertices may take.
size_t fill_plan_room(FillKind kind, int32_t count);
// Works out the fill of the `count` vertices into `plan`, which has fill_plan_room bytes
// (aligned to 8 bytes); returns the bytes it takes, or 0 when it could not be made.
size_t fill_plan(FillPlan& plan, FillKind kind, int32_t levels, const ClipVertex* vertices,
                 int32_t count);
// The first and last pixel rows the plan draws; false when it draws none.
bool fill_plan_reach(const FillPlan& plan, int32_t& first_row, int32_t& last_row);
// Draws the plan's pixels in one band of rows.
void fill_plan_rows(Bitmap& target, const FillPlan& plan, RowBand band);
