// TEMPORARY stand-in for platform/dos_file.cpp, built only while that file is absent,
// so the resource layer links before the DOS file-name layer arrives. Plain fopen with
// '\' read as '/'; no case folding. Delete this file once dos_file.cpp is in the tree.

#include <string>

#include "platform/dos_file.h"

FILE* dos_fopen(const char* name, const char* mode) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return std::fopen(path.c_str(), mode);
}
