// The model's folder tree: paths resolved with realpath and compared with the resolved root,
// so that "..", links and absolute names all come to the one test.

#include "import/model_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"

namespace {

// Copies text into out; false (errno ENAMETOOLONG) when it does not fit.
bool copy_path(char* out, size_t size, const char* text) {
  const size_t length = std::strlen(text);
  if (length >= size) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(out, text, length + 1);
  return true;
}

// Whether a name given from the model's folder stays inside it as written: not absolute, and
// no ".." part (a folder below may be climbed back out of only to a place a link could take
// the name anyway, and the resolved path is checked again).
bool stays_inside(const char* name) {
  if (name[0] == '/') return false;
  for (const char* part = name; *part != '\0';) {
    const char* end = std::strchr(part, '/');
    const size_t length = end == nullptr ? std::strlen(part) : static_cast<size_t>(end - part);
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (end == nullptr) break;
    part = end + 1;
  }
  return true;
}

}  // namespace

bool model_folder_of(ModelFolder& folder, const char* model_path) {
  char path[PATH_MAX];
  if (!copy_path(path, sizeof path, model_path)) return false;
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr)
    std::strcpy(path, ".");
  else if (slash == path)
    path[1] = '\0';
  else
    *slash = '\0';
  return realpath(path, folder.root) != nullptr;
}

bool model_folder_holds(const ModelFolder& folder, const char* resolved) {
  const size_t length = std::strlen(folder.root);
  if (length == 1 && folder.root[0] == '/') return resolved[0] == '/';
  return std::strncmp(resolved, folder.root, length) == 0 &&
         (resolved[length] == '\0' || resolved[length] == '/');
}

int import_open_regular(const char* path, struct stat* info) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(info->st_mode)) {
    close(fd);
    errno = S_ISDIR(info->st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd;
}

int model_folder_open(const ModelFolder& folder, const char* path, struct stat* info) {
  char found[PATH_MAX];
  if (!copy_path(found, sizeof found, path)) return -1;
  struct stat exact;
  if (lstat(found, &exact) != 0) path_match_case(found);
  char resolved[PATH_MAX];
  if (realpath(found, resolved) == nullptr) return -1;
  if (!model_folder_holds(folder, resolved)) {
    errno = EACCES;
    return -1;
  }
  return import_open_regular(resolved, info);
}

int model_folder_open_named(const ModelFolder& folder, const char* name, struct stat* info) {
  char relative[PATH_MAX];
  if (!copy_path(relative, sizeof relative, name)) return -1;
  for (char* c = relative; *c != '\0'; ++c) {
    if (*c == '\\') *c = '/';
  }
  if (!stays_inside(relative)) {
    errno = EACCES;
    return -1;
  }
  char path[PATH_MAX];
  const bool root = std::strcmp(folder.root, "/") == 0;
  const int n = std::snprintf(path, sizeof path, "%s/%s", root ? "" : folder.root, relative);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return model_folder_open(folder, path, info);
}
