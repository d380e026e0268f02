// Folder creation, parents first.
#include "desktop/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

// Cuts a copy of the path at each slash and makes every prefix in turn: "a/b" makes "a", then
// "a/b". One that already exists is passed over.
int make_folders(const char* folder) {
  char path[4096];
  size_t length = std::strlen(folder);
  if (length == 0 || length >= sizeof path) return errno = ENAMETOOLONG, -1;
  std::memcpy(path, folder, length + 1);
  for (size_t i = 1; i <= length; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    char saved = path[i];
    path[i] = '\0';
    if (mkdir(path, 0777) != 0 && errno != EEXIST) return -1;
    path[i] = saved;
  }
  return 0;
}
