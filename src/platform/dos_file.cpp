// DOS-style file names on a POSIX file system. Each component of a name is used as
// written when it exists; otherwise a case-insensitive match in its folder stands in
// for it (the first in byte order when several differ only in case); otherwise it is
// kept as written, so a new file is created with the name the program gave.
#include "platform/dos_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/mem.h"

namespace {

constexpr size_t MAX_PATH_BYTES = PATH_MAX;

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(const char* a, const char* b, size_t b_length) {
  size_t i = 0;
  for (; i < b_length && a[i]; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return i == b_length && a[i] == '\0';
}

bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Replaces the component at path[start..start+length) with its case-insensitive match
// in the folder path[0..start), when there is one.
void match_component(char* path, size_t start, size_t length) {
  char folder[MAX_PATH_BYTES];
  if (start == 0)
    std::strcpy(folder, ".");
  else if (start == 1)
    std::strcpy(folder, "/");
  else {
    std::memcpy(folder, path, start - 1);
    folder[start - 1] = '\0';
  }
  DIR* dir = opendir(folder);
  if (!dir) return;
  char best[NAME_MAX + 1] = "";
  while (const dirent* entry = readdir(dir)) {
    if (!same_ignoring_case(entry->d_name, path + start, length)) continue;
    if (!best[0] || std::strcmp(entry->d_name, best) < 0) std::strcpy(best, entry->d_name);
  }
  closedir(dir);
  if (best[0]) std::memcpy(path + start, best, length);  // same length: only the case differs
}

// Turns a DOS-style name into a path of this file system; false when it does not fit.
bool resolve(const char* name, char* path, size_t size) {
  size_t length = std::strlen(name);
  if (length == 0 || length >= size) {
    errno = length ? ENAMETOOLONG : ENOENT;
    return false;
  }
  for (size_t i = 0; i <= length; ++i) path[i] = name[i] == '\\' ? '/' : name[i];
  path_match_case(path);
  return true;
}

}  // namespace

void path_match_case(char* path) {
  const size_t length = std::strlen(path);
  for (size_t start = 0; start < length;) {
    size_t end = start;
    while (end < length && path[end] != '/') ++end;
    bool special = (end - start == 1 && path[start] == '.') ||
                   (end - start == 2 && path[start] == '.' && path[start + 1] == '.');
    if (end > start && !special) {
      char saved = path[end];
      path[end] = '\0';
      if (!exists(path)) match_component(path, start, end - start);
      path[end] = saved;
    }
    start = end + 1;
  }
}

FILE* dos_fopen(const char* name, const char* mode) {
  char path[MAX_PATH_BYTES];
  if (!resolve(name, path, sizeof path)) return nullptr;
  return std::fopen(path, mode);
}

bool ends_with_any_case(const char* text, const char* tail) {
  const size_t length = std::strlen(text), n = std::strlen(tail);
  return length >= n && strcasecmp(text + length - n, tail) == 0;
}

int dos_rename(const char* from, const char* to) {
  char from_path[MAX_PATH_BYTES];
  char to_path[MAX_PATH_BYTES];
  if (!resolve(from, from_path, sizeof from_path) || !resolve(to, to_path, sizeof to_path)) {
    return -1;
  }
  return std::rename(from_path, to_path) == 0 ? 0 : -1;
}

int dos_remove(const char* name) {
  char path[MAX_PATH_BYTES];
  if (!resolve(name, path, sizeof path)) return -1;
  return std::remove(path) == 0 ? 0 : -1;
}

int dos_stat(const char* name, struct stat* info) {
  char path[MAX_PATH_BYTES];
  if (!resolve(name, path, sizeof path)) return -1;
  return stat(path, info) == 0 ? 0 : -1;
}

struct DosDirectory {
  DIR* dir;
  char name[NAME_MAX + 1];       // upper case, as listed
  char disk_name[NAME_MAX + 1];  // as it is on disk
};

DosDirectory* dos_open_directory(const char* name) {
  char path[MAX_PATH_BYTES];
  if (!resolve(name, path, sizeof path)) return nullptr;
  DIR* dir = opendir(path);
  if (!dir) return nullptr;
  auto* listing = static_cast<DosDirectory*>(mem_alloc(sizeof(DosDirectory)));
  if (!listing) {
    closedir(dir);
    return nullptr;
  }
  listing->dir = dir;
  listing->name[0] = '\0';
  listing->disk_name[0] = '\0';
  return listing;
}

const char* dos_read_directory(DosDirectory* listing) {
  while (const dirent* entry = readdir(listing->dir)) {
    const char* n = entry->d_name;
    if (!std::strcmp(n, ".") || !std::strcmp(n, "..")) continue;
    size_t i = 0;
    for (; n[i] && i < NAME_MAX; ++i) {
      listing->name[i] = ascii_upper(n[i]);
      listing->disk_name[i] = n[i];
    }
    listing->name[i] = '\0';
    listing->disk_name[i] = '\0';
    return listing->name;
  }
  return nullptr;
}

const char* dos_directory_disk_name(const DosDirectory* listing) {
  return listing->disk_name;
}

void dos_close_directory(DosDirectory* listing) {
  if (!listing) return;
  closedir(listing->dir);
  mem_free(listing);
}
