#pragma once
// The benchmarks' generated object: a torus of around x across quads (or twice as many
// triangles), prepared as a loader leaves an object.

#include "model/object.h"

void make_torus(Object3D& object, int around, int across, bool triangles = false);
