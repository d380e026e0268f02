#pragma once
// Loading an object into the viewer: the loader by file type, the palette of the type
// and the interface colours, the messages, attachment and the view placement.

#include <cstdint>

// 0 loaded; -1 empty path; 1 the file was not loaded; 2 loaded but the render context had
// no room for it. The previous object is gone in every case but -1.
int load_object(const char* path);
// As load_object, with the loader chosen by the caller: the GEO loader when geo, else the
// GEM loader. The catalogue opens a listed file by its name on disk ("geo/a.geo") with the
// loader of the upper-case name it shows ("A.GEO").
int load_object_as(const char* path, bool geo);
