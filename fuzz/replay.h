#pragma once
// One call per file reader, shared by the fuzz targets and the regression test that replays
// the inputs they found: feed a file through the real reader, check what the reader
// promises (a defined result, a consistent record on success, nothing left behind on
// failure), release everything. Each returns null when the reader kept its promises, else
// a short text naming the broken one.

#include <cstddef>
#include <cstdint>

using ReplayFunction = const char* (*)(const char* path);

const char* replay_geo(const char* path);  // load_geo, then object_free
const char* replay_gem(const char* path);  // load_gem, then object_free
// The same loads, and a loaded object drawn in each shading mode from three places, each
// frame on one thread and on four, which must agree to the pixel and the draw-list entry.
const char* replay_geo_frames(const char* path);
const char* replay_gem_frames(const char* path);
const char* replay_pcx(const char* path);      // load_pcx and load_picture, then the buffers
const char* replay_archive(const char* path);  // archive_open, every member read, loaders on them
const char* replay_demo_rec(
    const char* path);  // recorder_load, a few replayed frames, recorder_free

// Writes bytes to this process's own scratch file (in $TMPDIR, else /tmp) and returns its
// path, or null when it cannot be written.
const char* replay_input_file(const uint8_t* data, size_t size);
