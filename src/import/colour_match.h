#pragma once
// The file's colours to the sixteen GEO colours: a colour (linear light, components 0..1)
// goes to the GEO colour whose ramp, where a face is turned to the light, looks nearest to
// it in CIELAB. Colour 0 is never chosen: it always draws black.

#include <cstdint>

struct LinearRgb {
  float r, g, b;
};

// A stored colour component 0..1 (the sRGB curve of pictures and most model files) to
// linear light.
float srgb_to_linear(float value);
// The GEO colour 1..15 nearest to a linear colour.
int nearest_geo_colour(LinearRgb colour);
