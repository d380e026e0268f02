#pragma once
// DOS file-name semantics on any file system: '\' and '/' both separate folders, and
// a name that does not exist with its exact letter case is looked up case-insensitively
// in its folder. Directory listings report names in upper case, as DOS did.

#include <sys/stat.h>

#include <cstdio>

// Replaces, in place, each part of a path (folders separated by '/') that does not exist in
// its letter case with a case-insensitive match in its folder, the first in byte order when
// several differ only in case; a part with no match is kept as written. The path must be
// shorter than PATH_MAX.
void path_match_case(char* path);
// Whether text ends with tail, letter case aside (as DOS compares names and extensions).
bool ends_with_any_case(const char* text, const char* tail);
// Opens a file by its DOS-style name; like fopen otherwise (errno set on failure).
FILE* dos_fopen(const char* name, const char* mode);
// Renames a file, both names DOS-style; replaces an existing file of the new name (in
// whatever letter case it exists). 0, or -1 (errno set).
int dos_rename(const char* from, const char* to);
// Deletes a file by its DOS-style name. 0, or -1 (errno set).
int dos_remove(const char* name);
// What a DOS-style name stands for, without opening it (a named pipe would block an
// open). 0, or -1 (errno set).
int dos_stat(const char* name, struct stat* info);

struct DosDirectory;  // an open listing

// Opens the listing of a folder (DOS-style name); null when it cannot be listed.
DosDirectory* dos_open_directory(const char* name);
// The next entry's name in upper case, or null at the end. The text lives until the next call.
const char* dos_read_directory(DosDirectory* dir);
// The name of the entry last read, with its letter case as it is on disk; "" before the
// first entry. The text lives until the next read.
const char* dos_directory_disk_name(const DosDirectory* dir);
// Ends a listing; accepts null.
void dos_close_directory(DosDirectory* dir);
