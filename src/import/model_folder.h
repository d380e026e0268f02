#pragma once
// The files a model may read: the model file's own folder and the folders below it, with links
// resolved. A downloaded model can name any file (a glTF buffer "../../etc/passwd", an absolute
// texture path, a link out of its folder); the import opens nothing but regular files inside
// this tree, and only for reading. A name that does not exist in its letter case is found in
// another (TEST.PNG for test.png), as its author saw it on a system that ignores case.

#include <sys/stat.h>

#include <climits>

struct ModelFolder {
  char root[PATH_MAX];  // resolved, without a trailing slash but for the root folder "/"
};

// The tree of the model file at model_path: its folder, resolved. False (errno set) when the
// folder cannot be resolved.
bool model_folder_of(ModelFolder& folder, const char* model_path);
// Whether a resolved path lies inside the tree (the root itself included).
bool model_folder_holds(const ModelFolder& folder, const char* resolved);
// Opens a file for reading when it is a regular file, without waiting on a pipe or a device:
// the descriptor with its stat in info, or -1 with errno set (EISDIR for a folder, EINVAL for
// anything else that is not a regular file).
int import_open_regular(const char* path, struct stat* info);
// Opens a file that the reading library names (absolute, or from the working folder) when it
// is a regular file inside the tree after resolving links: as import_open_regular, and -1 with
// errno EACCES for a file outside the tree.
int model_folder_open(const ModelFolder& folder, const char* path, struct stat* info);
// Opens a file that a model names from its own folder (a texture): either slash separates
// folders (models made on Windows write backslashes); an absolute name or one that climbs out
// through ".." is refused with EACCES before anything is opened; then as model_folder_open.
int model_folder_open_named(const ModelFolder& folder, const char* name, struct stat* info);
