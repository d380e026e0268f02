#pragma once
// The model reader: a model file read by Assimp into the mesh stream. It runs in the reader
// child (zolt-reader), contained by the limits and the filter the sandbox sets, and, for the
// fuzzing and the benchmark, in-process. Every file Assimp opens is a regular file inside the
// model's folder tree, opened for reading (model_folder.h).

#include <csignal>

#include "import/buffer.h"
#include "import/mesh_stream.h"

struct ImportOptions;

// Whether Assimp's own code is running (its read, less the calls it makes into the reader's
// file access): the in-process fuzzing tells Assimp's faults, which the reader child contains
// in the viewer, from the reader's own by it.
extern volatile sig_atomic_t model_reader_in_assimp;

// Whether model_read frees Assimp's scene when it is done (true); the reader child, which
// ends at once, does not.
extern bool model_reader_frees_scene;

// The post-processing Assimp reads models with: node transforms applied to the vertices, and
// the scene checked for indices and counts that do not hold.
unsigned model_read_flags();
// Reads the model at path into builder (fresh): the checks that turn a slow failure into an
// instant one, then Assimp. With options.colour set, no texture or colour is read (the viewer
// paints the faces). A LOAD_ result (model/loader.h): LOAD_CANNOT_OPEN with errno set,
// LOAD_NO_MEMORY, LOAD_UNREADABLE with load_error_detail() saying why; Assimp's own words go
// to standard error whole.
int model_read(const char* path, const ImportOptions& options, MeshStreamBuilder& builder);
// A read of a small model held in memory, which loads the code and the memory a first read
// of a process touches: a reader started ahead of its request does it while it waits.
void model_reader_warm_up();
// model_read, its outcome encoded as a stream: the mesh, or the refusal. False only when there
// is no memory even for the refusal.
bool model_read_stream(const char* path, const ImportOptions& options, ImportBuffer<uint8_t>& out);
// The refusal stream of a LOAD_ result and its errno (error), with load_error_detail() as the
// reason. False when out of memory.
bool model_refusal_stream(int result, int error, ImportBuffer<uint8_t>& out);
