#pragma once
// Where the viewer finds its data: the current folder first, as on DOS, then
// $XDG_DATA_HOME/zolt (~/.local/share/zolt when it is not set), then the installed data
// folder: PREFIX/share/zolt beside the installed program (found from the program's own
// path, so an install into any PREFIX finds its data), or, when that path cannot be read,
// the one the build was configured for.

#include <cstddef>

constexpr int DATA_PATH_MAX_FOLDERS = 4;
constexpr size_t DATA_PATH_BYTES = 4096;

struct DataPath {
  int count = 0;
  char folders[DATA_PATH_MAX_FOLDERS][DATA_PATH_BYTES] = {};  // folders[0] is "."
};

// The data folders that exist, the current folder "." first, each real folder once.
void data_path_folders(DataPath& out);
// Looks for a data file, by its DOS-style relative name, in the data folders after the
// current one: writes the first folder's path to it (folder + "/" + name) into path.
// 0, or -1 when none of them holds it or the path does not fit.
int data_path_find(const char* name, char* path, size_t size);
// The folder where files the viewer writes go when the current folder is not writable:
// $XDG_DATA_HOME/zolt, made with its parents when missing. 0, or -1 (errno set); path
// holds the folder's name either way ("" when there is none: no home folder).
int data_path_user_folder(char* path, size_t size);

// True when the running program is an installed one: its data folder (PREFIX/share/zolt)
// lies beside it. A program run from its build folder is not.
bool data_path_installed();

// Test hook: the installed data folder to use in place of the program's own (null: back
// to the program's own).
void data_path_set_installed(const char* folder);
