// Data files: the current folder and its archive first, then the data search path.
#include "app/data_file.h"

#include <sys/stat.h>

#include "desktop/data_path.h"
#include "gfx2d/archive.h"
#include "platform/dos_file.h"

const char* data_file(const char* name, char* path, size_t size) {
  struct stat info;
  if (dos_stat(name, &info) == 0 || archive_find(name) >= 0) return name;
  return data_path_find(name, path, size) == 0 ? path : name;
}
