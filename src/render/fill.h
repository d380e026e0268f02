#pragma once
// The scan-line fills and the line drawer. They read a clip polygon whose screen points
// (4 fraction bits) lie inside the target bitmap, allocate nothing and use no floating point.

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
