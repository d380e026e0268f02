#pragma once
// Numbered screenshots: zolt_NNNN.png, the first free number, in $ZOLT_SCREENSHOTS,
// else $XDG_PICTURES_DIR/zolt, else ~/Pictures/zolt; the folder is created when missing.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The screenshot folder from the given setting and the environment (lookup is getenv in
// the program); -1 when none can be named (no HOME).
int screenshot_folder(const char* setting, const char* (*lookup)(const char* name), char* out,
                      size_t size);
// Creates the folder and its missing parents, then opens the next free zolt_NNNN.EXTENSION
// in it for binary writing. Returns the file with its path in path_out, or null with errno.
FILE* screenshot_create(const char* folder, const char* extension, char* path_out,
                        size_t path_size);
// Creates the folder and its missing parents, then writes the 320x200 picture scaled 5x6
// with the 6-bit palette under the next free name. Returns 0 with the path in path_out,
// or -1 with errno set.
int screenshot_save(const char* folder, const uint8_t* pixels, const uint8_t* palette6,
                    char* path_out, size_t path_size);
