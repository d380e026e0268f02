#pragma once
// The POSIX calls WASI leaves out and the shared code uses, declared for every file of the
// page's build (the build includes this header first) and made in posix_compat.cpp.

#ifdef __cplusplus
extern "C" {
#endif
// The path made absolute, without "." and "..", written into resolved (PATH_MAX bytes);
// null with errno set when it does not name a file.
char* realpath(const char* path, char* resolved);
#ifdef __cplusplus
}
#endif
