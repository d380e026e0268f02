#pragma once
// The counts a model file's header declares, checked against the file's size before Assimp
// reads it. Assimp's PLY and OFF readers reserve what the counts say: a file of 60 bytes can
// make them take gigabytes and seconds before they find that the file ends.

#include <cstddef>
#include <cstdint>

// False when the head of a file (its first bytes, `head_size` of them) starts a PLY or OFF
// header whose counts need more bytes than the whole file (`file_size`) has; true for every
// other file, whose reader does not trust such counts.
bool header_counts_fit(const char* head, size_t head_size, int64_t file_size);
