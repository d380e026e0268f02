// What WASI leaves out of POSIX and the shared code uses: realpath. The page's files live
// in memory without links, so a path's real name is the path made absolute, with "." and
// ".." taken out and the separators made single.
#include "platform/web/posix_compat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Appends the parts of path to out (which holds "/" or an absolute folder); false when the
// result would not fit.
bool add_parts(char* out, const char* path) {
  size_t n = std::strlen(out);
  while (*path) {
    while (*path == '/') ++path;
    const char* end = path;
    while (*end && *end != '/') ++end;
    const size_t len = static_cast<size_t>(end - path);
    if (len == 0 || (len == 1 && path[0] == '.')) {
    } else if (len == 2 && path[0] == '.' && path[1] == '.') {
      while (n > 1 && out[n - 1] != '/') --n;
      if (n > 1) --n;
      out[n] = '\0';
    } else {
      if (n + 1 + len >= PATH_MAX) return false;
      if (n > 1) out[n++] = '/';
      std::memcpy(out + n, path, len);
      n += len;
      out[n] = '\0';
    }
    path = end;
  }
  return true;
}

}  // namespace

extern "C" char* realpath(const char* path, char* resolved) {
  if (!path || !resolved) {
    errno = EINVAL;
    return nullptr;
  }
  char full[PATH_MAX] = "/";
  if (path[0] != '/' && !getcwd(full, sizeof full)) return nullptr;
  if (!add_parts(full, path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  struct stat info;
  if (stat(full, &info) != 0) return nullptr;
  std::memcpy(resolved, full, std::strlen(full) + 1);
  return resolved;
}
