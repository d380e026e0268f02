#pragma once
// The reader child's sandbox, entered after the reading library is loaded and before the
// first byte of the model is read (the limits on memory, time, file writes and open files are
// set by the launcher before exec). Where the kernel has Landlock, only the model's folder
// tree can be opened, for reading; then a seccomp filter allows the calls that reading and
// decoding need and refuses network, exec, new processes and opening files for writing.

#include "import/model_folder.h"

// Enters the sandbox for reading the model in folder. False when the seccomp filter cannot be
// loaded: the reader then reads nothing. Landlock is used where the kernel has it.
bool sandbox_enter(const ModelFolder& folder);
// Whether Landlock took hold in the last sandbox_enter (for the tests).
bool sandbox_landlocked();
