#pragma once
// Shading mode selection: the two shading bits on every polygon and on the object.

#include <cstdint>

#include "model/object.h"

enum ShadingMode : int32_t { SHADING_LAMBERT = 0, SHADING_GOURAUD = 1, SHADING_PHONG = 2 };

void object_clear_flags(Object3D& object, uint16_t mask);  // flags &= mask, shading &= mask
void object_set_flags(Object3D& object, uint16_t bits);    // flags |= bits, shading |= bits
