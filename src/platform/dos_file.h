#pragma once
// DOS file-name semantics on any file system: '\' and '/' both separate folders, and
// a name that does not exist with its exact letter case is looked up case-insensitively
// in its folder. Directory listings report names in upper case, as DOS did.

#include <cstdio>

// Opens a file by its DOS-style name; like fopen otherwise (errno set on failure).
FILE* dos_fopen(const char* name, const char* mode);

struct DosDirectory;  // an open listing

// Opens the listing of a folder (DOS-style name); null when it cannot be listed.
DosDirectory* dos_open_directory(const char* name);
// The next entry's name in upper case, or null at the end. The text lives until the next call.
const char* dos_read_directory(DosDirectory* dir);
// Ends a listing; accepts null.
void dos_close_directory(DosDirectory* dir);
