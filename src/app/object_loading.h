#pragma once
// Loading an object into the viewer: the loader by file type, the palette of the type
// and the interface colours, the messages, attachment and the view placement.

#include <cstdint>

// 0 loaded; -1 empty path; 1 the file was not loaded; 2 loaded but the render context had
// no room for it. The previous object is gone in every case but -1.
int load_object(const char* path);
