#pragma once
// Model file headers checked before Assimp reads them. Assimp's PLY and OFF readers reserve
// what a header's counts say (a file of 60 bytes can make them take gigabytes and seconds
// before they find that the file ends), and its PLY reader runs off the end of a header that
// never ends or holds lines it does not know.

#include <cstddef>
#include <cstdint>

constexpr const char* HEADER_TOO_SHORT = "file too short";
constexpr const char* HEADER_DAMAGED = "damaged file";

// Why a file must be refused, given its first bytes (`head_size` of them) and its size:
// HEADER_DAMAGED for a PLY header that does not end within the head or has a line that is
// not a PLY header line, HEADER_TOO_SHORT for PLY or OFF counts that need more bytes than the
// file has; null for every other file.
const char* header_refusal(const char* head, size_t head_size, int64_t file_size);
