#pragma once
// The reader child's sandbox, entered after the reading library is loaded and before the
// first byte of the model is read (the limits on memory, time, file writes and open files are
// set by the launcher before exec): a seccomp filter that allows the calls reading and
// decoding need and refuses network, exec, new processes and opening files for writing; then,
// once the model is named and where the kernel has Landlock, only the model's folder tree can
// be opened, for reading.

#include "import/model_folder.h"

// Loads the filter. False when it cannot be loaded: the reader then reads nothing.
bool sandbox_filter();
// Only the model's folder tree readable from now on, where the kernel has Landlock.
void sandbox_folder(const ModelFolder& folder);
