#pragma once
// Simplification of models larger than an object can hold, with meshoptimizer.

#include <cstdint>

#include "import/import_mesh.h"

// Simplifies the polygons (as triangles) toward at most `target` triangles: within a small
// error bound first, a looser one when that does not reach the target, and by sloppy
// clustering when neither does. Colours stay where they were: the borders between colours are
// kept like the model's own borders. Points and lines stay; unused vertices are dropped.
// False when out of memory.
bool mesh_simplify(ImportMesh& mesh, int64_t target);
