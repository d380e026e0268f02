#pragma once
// The resource archive "zolt.qav" and the file wrappers that every data file is read
// through: a loose file on disk first, then a member of the archive. A member's handle is
// the archive's own stream; seek and tell are translated so positions are member-relative.

#include <cstdint>
#include <cstdio>

constexpr int ARCHIVE_MAX_ENTRIES = 64;
constexpr int ARCHIVE_ENTRY_BYTES = 22;
constexpr int ARCHIVE_DIRECTORY_BYTES = ARCHIVE_MAX_ENTRIES * ARCHIVE_ENTRY_BYTES;  // 1408
constexpr int32_t ARCHIVE_DATA_START = 4 + ARCHIVE_DIRECTORY_BYTES;                 // 1412

struct ArchiveEntry {
  char name[14];   // NUL-terminated 8.3 name, 1 to 12 characters
  int32_t offset;  // absolute file position of the member's first byte
  int32_t size;    // member length in bytes
};

struct ResourceArchive {
  FILE* file = nullptr;
  int32_t count = 0;
  ArchiveEntry directory[ARCHIVE_MAX_ENTRIES] = {};
  int32_t current = 0;  // member most recently opened through res_open
};

extern ResourceArchive resource_archive;

int archive_open(const char* path, const char* mode);  // 0; -1 open; -2 short; -3 bad count
// Writes a member after every member's bytes: 0; -1 full; -2 no archive; -3 no room or a
// write fell short (the archive then reads as it did before); -4 bad name length.
int archive_add_member(const char* name, const void* data, int32_t size);
void archive_close();  // closes the archive (end of run, tests)
// Silences the archive's console lines, for tools that report in their own words.
void archive_set_quiet(bool quiet);

// The first directory entry named name (ASCII letters in either case), or -1.
int archive_find(const char* name);
// The archive's stream at the first byte of member index, which becomes current; null when
// there is no such member or its bytes do not lie within the file.
FILE* archive_member(int index);
// Where archive_add_member puts the next member: at 1412 or after the end of every member;
// -1 when it cannot add in place (no archive, a member inside the directory area, which
// every add rewrites, or a member running past the file's end).
int64_t archive_next_offset();

FILE* res_open(const char* name, const char* mode);  // null when neither file nor member exists
int res_seek(FILE* handle, int32_t offset, int origin);
int32_t res_tell(FILE* handle);
void res_close(FILE* handle);
