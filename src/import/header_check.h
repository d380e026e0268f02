#pragma once
// Model files checked before Assimp reads them, where a check turns a slow failure into an
// instant, clear one; the reader's limits are what guarantees the rest. Assimp's OFF reader
// reserves what the header's counts say before it finds that the file ends (36 bytes can ask
// for gigabytes), so the counts are read exactly as it reads them and held against the file.

#include <cstddef>
#include <cstdint>

constexpr const char* HEADER_TOO_SHORT = "file too short";

// Why a file must be refused, given its name, its first bytes (`head_size` of them) and its
// size: HEADER_TOO_SHORT for an OFF file (a name ending in .off, which Assimp reads as OFF)
// whose counts need more lines than the file has; null for every other file.
const char* header_refusal(const char* path, const char* head, size_t head_size, int64_t file_size);
