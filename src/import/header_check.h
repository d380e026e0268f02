#pragma once
// Model files checked before Assimp reads them. Assimp's PLY and OFF readers reserve what a
// header's counts say (a file of 60 bytes can make them take gigabytes and seconds before
// they find that the file ends), its PLY reader runs off the end of a header that never ends
// or holds lines it does not know, and it sizes each list of a PLY body (a face's corners) by
// the count in front of it before reading one entry.

#include <cstddef>
#include <cstdint>

constexpr const char* HEADER_TOO_SHORT = "file too short";
constexpr const char* HEADER_DAMAGED = "damaged file";

// Why a file must be refused, given its first bytes (`head_size` of them) and its size:
// HEADER_DAMAGED for a PLY header that does not end within the head or has a line that is
// not a PLY header line, HEADER_TOO_SHORT for PLY or OFF counts that need more bytes than the
// file has; null for every other file.
const char* header_refusal(const char* head, size_t head_size, int64_t file_size);

// Whether the file is one that Assimp reads as PLY, given its first bytes.
bool is_ply(const char* head, size_t head_size);
// Why a PLY file whose header header_refusal passed must be refused for its body, given the
// whole file: HEADER_DAMAGED for a property type it does not know, or for a list whose count
// is negative or needs more entries than the rest of its line (text) or file (binary) holds.
// Null when the lists fit; a body that ends early is left to Assimp to refuse.
const char* ply_body_refusal(const char* file, size_t size);
