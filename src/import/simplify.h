#pragma once
// Simplification of models larger than an object can hold: meshoptimizer's on the desktop;
// the page, which has no meshoptimizer, refuses such a model (simplify_web.cpp).

#include <cstdint>

#include "import/import_mesh.h"

// Simplifies the polygons (as triangles) toward at most `target` triangles: within a small
// error bound first, a looser one when that does not reach the target, and by sloppy
// clustering when neither does. Colours stay where they were: the borders between colours are
// kept like the model's own borders. Points and lines stay; unused vertices are dropped.
// LOAD_OK; LOAD_NO_MEMORY; LOAD_UNREADABLE with load_error_detail() saying why where models
// cannot be simplified.
int mesh_simplify(ImportMesh& mesh, int64_t target);
