#pragma once
// The objects of the library, each built from its formulas.

#include "mesh.h"

Mesh make_torus();      // the default object: a banded torus
Mesh make_die();        // outlined faces with pips drawn on them
Mesh make_house();      // windows, a door and its frame, lines and outline-only polygons
Mesh make_star();       // a star prism: concave faces that the loader splits
Mesh make_saddle();     // a two-sided saddle of bent quads that the loader splits
Mesh make_orbits();     // points and lines around a small solid
Mesh make_valley();     // a landscape with a town, to fly over
Mesh make_icosphere();  // a finely divided sphere, above 20,000 faces
Mesh make_knot();       // a trefoil knot tube
Mesh make_vase();       // a closed surface of revolution made of quads
