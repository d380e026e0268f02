#pragma once
// Reader of ".GEM" object files: vertex, polygon and index counts, the vertices, then
// polygons of 1-based vertex indices listed in the opposite order, without colours.

#include <cstdint>

#include "model/object.h"

// Loads path into object (reset first); writes the split count on success when splits is
// given. Returns a LOAD_ result (model/loader.h); a failed load leaves the object empty.
int load_gem(Object3D& object, const char* path, int32_t* splits);
