// Screenshot folder choice and numbering.
#include "platform/screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/png_write.h"

namespace {
// Chooses the folder for screenshots and saves a picture there under the first free number.
// screenshot_folder prefers the setting, then XDG_PICTURES_DIR, then HOME; screenshot_save creates
// the folder with its parents, tries the numbers from 0 to MAX_NUMBER and leaves the cause of a
// failure in errno.
constexpr int MAX_NUMBER = 99999;

int make_folders(const char* folder) {
  char path[4096];
  size_t length = std::strlen(folder);
  if (length == 0 || length >= sizeof path) return errno = ENAMETOOLONG, -1;
  std::memcpy(path, folder, length + 1);
  // Cuts the path at each slash in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 passes over
  // a leading slash, which would give mkdir an empty name.
  for (size_t i = 1; i <= length; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    char saved = path[i];
    path[i] = '\0';
    if (mkdir(path, 0777) != 0 && errno != EEXIST) return -1;
    path[i] = saved;
  }
  return 0;
}
}  // namespace

int screenshot_folder(const char* setting, const char* (*lookup)(const char* name), char* out,
                      size_t size) {
  const char* pictures = lookup("XDG_PICTURES_DIR");
  const char* home = lookup("HOME");
  int n;
  if (setting && *setting)
    n = std::snprintf(out, size, "%s", setting);
  else if (pictures && *pictures)
    n = std::snprintf(out, size, "%s/zolt", pictures);
  else if (home && *home)
    n = std::snprintf(out, size, "%s/Pictures/zolt", home);
  else
    return -1;
  // snprintf returns the length it needed, so n >= size means a cut path.
  return n < 0 || static_cast<size_t>(n) >= size ? -1 : 0;
}

int screenshot_save(const char* folder, const uint8_t* pixels, const uint8_t* palette6,
                    char* path_out, size_t path_size) {
  if (make_folders(folder) < 0) return -1;
  for (int number = 0; number <= MAX_NUMBER; ++number) {
    int n = std::snprintf(path_out, path_size, "%s/zolt_%04d.png", folder, number);
    if (n < 0 || static_cast<size_t>(n) >= path_size) return errno = ENAMETOOLONG, -1;
    FILE* file = std::fopen(path_out, "wbx");  // never overwrites an earlier shot
    if (!file && errno == EEXIST) continue;
    if (!file) return -1;
    int r = png_write_indexed_file(file, 320, 200, pixels, 320, palette6, 6, 5, 6);
    // Closing writes out buffered bytes, so its result counts too; it is tested first so that the
    // file is closed even when r reports an error.
    if (std::fclose(file) != 0 || r != 0) {
      std::remove(path_out);
      return errno = EIO, -1;
    }
    return 0;
  }
  return errno = EEXIST, -1;
}
