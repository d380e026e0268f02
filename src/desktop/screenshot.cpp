// Screenshot folder choice and numbering.
#include "desktop/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desktop/folders.h"
#include "desktop/png_write.h"

namespace {
// %04d sets only a least width, so numbers from 10000 on take five digits, as in zolt_10000.png.
constexpr int MAX_NUMBER = 99999;
}  // namespace

int screenshot_folder(const char* setting, const char* (*lookup)(const char* name), char* out,
                      size_t size) {
  const char* pictures = lookup("XDG_PICTURES_DIR");
  const char* home = lookup("HOME");
  int n;
  // The setting is used as it stands, while the two environment folders get a zolt folder below
  // them.
  if (setting && *setting)
    n = std::snprintf(out, size, "%s", setting);
  else if (pictures && *pictures)
    n = std::snprintf(out, size, "%s/zolt", pictures);
  else if (home && *home)
    n = std::snprintf(out, size, "%s/Pictures/zolt", home);
  else
    return -1;
  // snprintf returns the length it needed, so a result of size or more means a cut path, which is
  // refused.
  return n < 0 || static_cast<size_t>(n) >= size ? -1 : 0;
}

FILE* screenshot_create(const char* folder, const char* extension, char* path_out,
                        size_t path_size) {
  if (make_folders(folder) < 0) return nullptr;
  // Mode "x" makes the check and the creation one step. A taken name gives EEXIST and moves on to
  // the next number; any other error ends the search.
  for (int number = 0; number <= MAX_NUMBER; ++number) {
    int n = std::snprintf(path_out, path_size, "%s/zolt_%04d.%s", folder, number, extension);
    if (n < 0 || static_cast<size_t>(n) >= path_size) return errno = ENAMETOOLONG, nullptr;
    FILE* file = std::fopen(path_out, "wbx");  // never overwrites an earlier one
    if (file || errno != EEXIST) return file;
  }
  return errno = EEXIST, nullptr;
}

int screenshot_save(const char* folder, const uint8_t* pixels, const uint8_t* palette6,
                    char* path_out, size_t path_size) {
  FILE* file = screenshot_create(folder, "png", path_out, path_size);
  if (!file) return -1;
  int r = png_write_indexed_file(file, 320, 200, pixels, 320, palette6, 6, 5, 6);
  // The close comes first in the test so that it happens even after a failed write; it can fail
  // itself when the last buffered bytes go out. Either way the partial picture is removed.
  if (std::fclose(file) != 0 || r != 0) {
    std::remove(path_out);
    return errno = EIO, -1;
  }
  return 0;
}
