#pragma once
// Finding the viewer's data files (the archive, the pictures, the default object and
// "DEMO.REC") as DOS found them, in the current folder, loose or as a member of the
// archive; and when neither has one, in the later data folders (desktop/data_path.h).

#include <cstddef>

// The name to open a data file by: name itself when the current folder holds the file,
// the open archive has a member of that name, or no later data folder holds it; otherwise
// the path of the first later data folder's copy, written into path (size bytes).
const char* data_file(const char* name, char* path, size_t size);
