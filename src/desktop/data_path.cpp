// The data search path: which folders exist, where a data file is found, and where the
// files the viewer writes go when the current folder is read-only.
#include "desktop/data_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/folders.h"
#include "platform/dos_file.h"

// ZOLT_INSTALLED_DATA_DIR (PREFIX/share/zolt) and ZOLT_DATA_FROM_BIN (the way from
// PREFIX/bin to it, "../share/zolt") come from the build.

namespace {

char installed_override[DATA_PATH_BYTES] = "";  // empty: the program's own

// Writes text into out; false when it does not fit.
bool fits(char* out, size_t size, const char* format, const char* a, const char* b) {
  const int n = std::snprintf(out, size, format, a, b);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// $XDG_DATA_HOME/zolt, or ~/.local/share/zolt. A relative XDG_DATA_HOME is ignored, as
// desktops ignore it; without a home folder there is none.
bool user_folder_name(char* out, size_t size) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return fits(out, size, "%s%s", xdg, "/zolt");
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return false;
  return fits(out, size, "%s%s", home, "/.local/share/zolt");
}

// The data folder beside the running program: its folder, then "../share/zolt".
bool beside_program(char* out, size_t size) {
  char program[DATA_PATH_BYTES];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return false;
  program[n] = '\0';
  char* slash = std::strrchr(program, '/');
  if (!slash) return false;
  *slash = '\0';
  return fits(out, size, "%s/%s", program, ZOLT_DATA_FROM_BIN);
}

// Adds a folder that exists and is not one already listed (the same folder by another
// path counts as listed).
void add_folder(DataPath& path, const char* folder, struct stat* seen) {
  struct stat info;
  if (path.count == DATA_PATH_MAX_FOLDERS || stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
    return;
  }
  for (int i = 0; i < path.count; ++i) {
    if (seen[i].st_dev == info.st_dev && seen[i].st_ino == info.st_ino) return;
  }
  if (!fits(path.folders[path.count], DATA_PATH_BYTES, "%s%s", folder, "")) return;
  seen[path.count++] = info;
}

}  // namespace

void data_path_folders(DataPath& out) {
  out.count = 0;
  struct stat seen[DATA_PATH_MAX_FOLDERS];
  add_folder(out, ".", seen);
  char folder[DATA_PATH_BYTES];
  if (user_folder_name(folder, sizeof folder)) add_folder(out, folder, seen);
  if (installed_override[0] != '\0') {
    add_folder(out, installed_override, seen);
    return;
  }
  // The program's own path says where it was installed, whatever the prefix; a program
  // run from its build folder then has no installed data, so no install on the machine
  // changes what a build does. Only when the path cannot be read does the prefix the build
  // was configured for stand in.
  if (beside_program(folder, sizeof folder)) {
    add_folder(out, folder, seen);
  } else {
    add_folder(out, ZOLT_INSTALLED_DATA_DIR, seen);
  }
}

int data_path_find(const char* name, char* path, size_t size) {
  if (name[0] == '/' || name[0] == '\\' || name[0] == '\0') return -1;
  DataPath folders;
  data_path_folders(folders);
  for (int i = 1; i < folders.count; ++i) {
    struct stat info;
    if (fits(path, size, "%s/%s", folders.folders[i], name) && dos_stat(path, &info) == 0) {
      return 0;
    }
  }
  return -1;
}

int data_path_user_folder(char* path, size_t size) {
  if (!user_folder_name(path, size)) {
    path[0] = '\0';
    errno = ENOENT;
    return -1;
  }
  if (make_folders(path) != 0) return -1;
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

bool data_path_installed() {
  char folder[DATA_PATH_BYTES];
  struct stat info;
  return beside_program(folder, sizeof folder) && stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

void data_path_set_installed(const char* folder) {
  std::snprintf(installed_override, sizeof installed_override, "%s", folder ? folder : "");
}
