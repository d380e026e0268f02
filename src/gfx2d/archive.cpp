// The resource archive and the file wrappers: a loose file first, then an archive member
// read through the archive's own stream. Depends on platform/dos_file.h for every open.

#include "gfx2d/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/dos_file.h"

ResourceArchive resource_archive;

namespace {

// Tools that build archives say what they did in their own words.
bool console_quiet = false;

[[gnu::format(printf, 1, 2)]] void console(const char* format, ...) {
  if (console_quiet) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

// The directory as it lies on disk: 22 packed bytes per entry, integers little-endian.
void put_le32(uint8_t* at, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

int32_t get_le32(const uint8_t* at) {
  return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                 uint32_t(at[3]) << 24);
}

void encode_directory(const ArchiveEntry* entries, uint8_t* out) {
  for (int i = 0; i < ARCHIVE_MAX_ENTRIES; ++i, out += ARCHIVE_ENTRY_BYTES) {
    std::memcpy(out, entries[i].name, sizeof entries[i].name);
    put_le32(out + 14, entries[i].offset);
    put_le32(out + 18, entries[i].size);
  }
}

void decode_directory(const uint8_t* in, int count, ArchiveEntry* entries) {
  for (int i = 0; i < ARCHIVE_MAX_ENTRIES; ++i) entries[i] = ArchiveEntry{};
  for (int i = 0; i < count; ++i, in += ARCHIVE_ENTRY_BYTES) {
    std::memcpy(entries[i].name, in, sizeof entries[i].name);
    entries[i].offset = get_le32(in + 14);
    entries[i].size = get_le32(in + 18);
  }
}

// Every name must end within its 14 bytes, or a lookup would read past it. A member whose
// bytes do not lie in the file is refused only when it is asked for (member_fits), so one
// bad entry does not take the whole archive with it.
bool names_terminated(const ArchiveEntry* entries, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::memchr(entries[i].name, 0, sizeof entries[i].name)) return false;
  return true;
}

long stream_size(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

bool member_fits(const ArchiveEntry& e, long file_size) {
  return e.offset >= 0 && e.size >= 0 && int64_t{e.offset} + e.size <= file_size;
}

// Reads count and directory of an existing archive; 0, -2 short or unterminated, -3 bad count.
int read_directory(FILE* file, int32_t& count, ArchiveEntry* entries) {
  uint8_t raw[4 + ARCHIVE_DIRECTORY_BYTES] = {};
  if (std::fread(raw, 1, 4, file) != 4) return -2;
  count = get_le32(raw);
  if (count < 0 || count > ARCHIVE_MAX_ENTRIES) return -3;
  const size_t bytes = size_t(count) * ARCHIVE_ENTRY_BYTES;
  if (std::fread(raw + 4, 1, bytes, file) != bytes) return -2;
  decode_directory(raw + 4, count, entries);
  return names_terminated(entries, count) ? 0 : -2;
}

// Writes the empty archive: a count of 0 and the zeroed directory area. 0 or -1.
int write_empty(FILE* file) {
  const uint8_t empty[4 + ARCHIVE_DIRECTORY_BYTES] = {};
  return std::fwrite(empty, 1, sizeof empty, file) == sizeof empty ? 0 : -1;
}

// Creates the empty archive on disk. 0 or -1.
int create_empty(const char* path) {
  console("lo writo\n");
  FILE* file = dos_fopen(path, "wb");
  if (!file) return -1;
  console("ahora!!\n");
  const int written = write_empty(file);
  // A half-written archive would later read as damaged; report it now.
  return std::fclose(file) == 0 && written == 0 ? 0 : -1;
}

bool is_archive(FILE* handle) {
  return handle && handle == resource_archive.file;
}

// Member names compare case-insensitively for the ASCII letters only, exactly otherwise.
bool same_name(const char* a, const char* b) {
  auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (!*a) return true;
  }
}

}  // namespace

int archive_open(const char* path, const char* mode) {
  int32_t count = 0;
  ArchiveEntry entries[ARCHIVE_MAX_ENTRIES] = {};
  if (FILE* file = dos_fopen(path, "rb")) {
    const int result = read_directory(file, count, entries);
    std::fclose(file);
    if (result != 0) return result;
  } else {
    const bool read_only = (mode[0] == 'r' || mode[0] == 'R') && mode[1] != '+';
    if (read_only) return -1;
    // Only a missing archive is created: one that exists but cannot be read is not ours
    // to empty.
    if (errno != ENOENT) return -1;
    if (create_empty(path) != 0) return -1;
    count = 0;
  }
  archive_close();
  resource_archive.file = dos_fopen(path, mode);
  if (!resource_archive.file) return -1;
  // A writing mode has just emptied the file: it starts again as the empty archive, so
  // no directory can point at member data that is gone.
  if (mode[0] == 'w') {
    if (write_empty(resource_archive.file) != 0) {
      archive_close();
      return -1;
    }
    count = 0;
  }
  resource_archive.count = count;
  std::memcpy(resource_archive.directory, entries, sizeof entries);
  return 0;
}

void archive_close() {
  if (resource_archive.file) std::fclose(resource_archive.file);
  resource_archive = ResourceArchive{};
}

void archive_set_quiet(bool quiet) {
  console_quiet = quiet;
}

int64_t archive_next_offset() {
  const ResourceArchive& a = resource_archive;
  if (!a.file) return -1;
  const long file_size = stream_size(a.file);
  int64_t offset = ARCHIVE_DATA_START;
  for (int i = 0; i < a.count; ++i) {
    const ArchiveEntry& e = a.directory[i];
    // The directory area is rewritten by every add, and the bytes that a member lacks at
    // the file's end would be supplied by the next member's: neither can take an add.
    if (e.size > 0 && e.offset < ARCHIVE_DATA_START) return -1;
    if (!member_fits(e, file_size)) return -1;
    offset = std::max(offset, int64_t{e.offset} + e.size);
  }
  return offset;
}

int archive_add_member(const char* name, const void* data, int32_t size) {
  ResourceArchive& a = resource_archive;
  if (a.count >= ARCHIVE_MAX_ENTRIES) return -1;
  if (!a.file) return -2;
  const size_t length = std::strlen(name);
  if (length < 1 || length > 12) return -4;
  // A new member goes after every member's bytes, never over them; offsets and sizes are
  // 32-bit on disk, so refuse what they could not describe.
  const int64_t offset = archive_next_offset();
  if (offset < 0 || size < 0 || offset + size > INT32_MAX) return -3;

  ArchiveEntry entry{};
  std::memcpy(entry.name, name, length);
  entry.offset = int32_t(offset);
  entry.size = size;
  const ArchiveEntry* previous = a.count > 0 ? &a.directory[a.count - 1] : nullptr;
  // The first member has no predecessor: its line shows 0 0 for it.
  console("%ld %ld %ld\n", long(entry.offset), previous ? long(previous->offset) : 0L,
          previous ? long(previous->size) : 0L);
  // The data first, then the directory, then the count that makes the entry count: an
  // add that fails at any step leaves an archive that reads as it did before.
  if (std::fseek(a.file, entry.offset, SEEK_SET) != 0) {
    console("Errore = %ld\n", long(errno));
    return -3;
  }
  if (size > 0 && std::fwrite(data, 1, size_t(size), a.file) != size_t(size)) return -3;
  if (std::fflush(a.file) != 0) return -3;
  ArchiveEntry grown[ARCHIVE_MAX_ENTRIES];
  std::memcpy(grown, a.directory, sizeof grown);
  grown[a.count] = entry;
  uint8_t raw[4 + ARCHIVE_DIRECTORY_BYTES];
  put_le32(raw, a.count + 1);
  encode_directory(grown, raw + 4);
  if (std::fseek(a.file, 4, SEEK_SET) != 0 ||
      std::fwrite(raw + 4, 1, ARCHIVE_DIRECTORY_BYTES, a.file) != ARCHIVE_DIRECTORY_BYTES ||
      std::fflush(a.file) != 0)
    return -3;
  if (std::fseek(a.file, 0, SEEK_SET) != 0 || std::fwrite(raw, 1, 4, a.file) != 4 ||
      std::fflush(a.file) != 0)
    return -3;
  a.directory[a.count++] = entry;
  return 0;
}

FILE* archive_member(int index) {
  ResourceArchive& a = resource_archive;
  if (!a.file || index < 0 || index >= a.count) return nullptr;
  const ArchiveEntry& e = a.directory[index];
  if (!member_fits(e, stream_size(a.file)) || std::fseek(a.file, e.offset, SEEK_SET) != 0)
    return nullptr;
  a.current = index;
  return a.file;
}

int archive_find(const char* name) {
  for (int i = 0; i < resource_archive.count; ++i)
    if (same_name(name, resource_archive.directory[i].name)) return i;
  return -1;
}

FILE* res_open(const char* name, const char* mode) {
  if (FILE* file = dos_fopen(name, mode)) return file;
  return archive_member(archive_find(name));
}

int res_seek(FILE* handle, int32_t offset, int origin) {
  if (!handle) return -1;
  long position = offset;
  if (is_archive(handle)) {
    const ArchiveEntry& member = resource_archive.directory[resource_archive.current];
    if (origin == SEEK_SET) position += member.offset;
    if (origin == SEEK_END) {
      position += long{member.offset} + member.size;
      origin = SEEK_SET;
    }
  }
  return std::fseek(handle, position, origin);
}

int32_t res_tell(FILE* handle) {
  if (!handle) return -1;
  long position = std::ftell(handle);
  if (is_archive(handle)) position -= resource_archive.directory[resource_archive.current].offset;
  return int32_t(position);
}

void res_close(FILE* handle) {
  if (handle && !is_archive(handle)) std::fclose(handle);
}
