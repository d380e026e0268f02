// The reader calls of the fuzz targets and their checks. The checks are the readers' own
// promises: a result from the documented set, a record that can be used on success, no
// block left behind either way, and an archive member that reads exactly like the same
// bytes lying loose on disk.

#include "replay.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/recorder.h"
#include "gfx2d/archive.h"
#include "gfx2d/bitmap.h"
#include "gfx2d/pcx.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/object.h"
#include "model/shading.h"
#include "platform/crc32.h"
#include "platform/mem.h"
#include "render/render.h"
#include "render/render_internal.h"

namespace {

constexpr int MAX_RUN = 63;              // most pixels one encoded PCX byte yields
constexpr int32_t REPLAYED_FRAMES = 64;  // frames of a loaded demo played back

std::string scratch_path(const char* suffix) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  return std::string(folder) + "/zolt-fuzz-" + std::to_string(getpid()) + suffix;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

long size_of(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return -1;
  long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::fclose(file);
  return size;
}

bool object_is_empty(const Object3D& o) {
  return o.vertex_capacity == 0 && o.polygon_capacity == 0 && o.vertex_count == 0 &&
         o.polygon_count == 0 && o.index_total == 0 && o.polygons == nullptr &&
         o.vertices == nullptr && o.view_vertices == nullptr && o.vertex_normals == nullptr &&
         o.rotated_normals == nullptr && o.clip_codes == nullptr && o.screen_points == nullptr;
}

// The draw list and the picture of one frame, to compare a frame drawn two ways.
struct FrameRecord {
  uint32_t picture;
  std::vector<std::pair<int32_t, const Polygon*>> list;
  bool operator==(const FrameRecord&) const = default;
};

// The whole frame pass on the calling thread, and the pass on four threads cut so finely
// that even a small object is drawn in many chunks and bands.
constexpr RenderSplit ONE_THREAD = {INT64_MAX, 1, 1, INT32_MAX, 2, INT32_MAX, 64, 8};
constexpr RenderSplit FINE_THREADS = {0, 7, 5, 16, 8, 0, 64, 3};

// A loaded object drawn as the viewer draws it: from in front, close up and from inside,
// once in each shading mode, into a picture of the screen's size; each frame on one thread
// and on four, which must give the same frame. Returns null, or the broken promise.
const char* render_object(Object3D& object) {
  static uint8_t pixels[320 * 200];
  static uint8_t* rows[200];
  static bool ready = false;
  if (!ready) {
    trig_tables_init();
    for (int y = 0; y < 200; ++y) rows[y] = pixels + 320 * y;
    render_set_threads(4);
    ready = true;
  }
  Bitmap target;
  target.width = 320;
  target.height = 200;
  target.bits_per_pixel = 8;
  target.pixels = pixels;
  target.rows = rows;
  static RenderContext context;
  render_init(context);
  render_set_viewport(context, 320, 200);
  context.target = &target;
  if (render_attach(context, object) != 0) return nullptr;
  const float distance = float(object_view_distance(object));
  const struct {
    float distance, yaw, pitch;
    uint16_t shading;
  } poses[] = {{distance, 30.0f, 20.0f, SHADING_LAMBERT},
               {distance / 4, 200.0f, -60.0f, SHADING_GOURAUD},
               {0.0f, 45.0f, 10.0f, SHADING_PHONG}};
  Transform* saved = current_transform;
  current_transform = &transform_stack[0];
  transform_identity();
  const char* fault = nullptr;
  static std::vector<FrameRecord> single, threaded;
  for (const RenderSplit& split : {ONE_THREAD, FINE_THREADS}) {
    render_split = split;
    std::vector<FrameRecord>& frames = split.chunked_pass_min == 0 ? threaded : single;
    frames.clear();
    for (const auto& pose : poses) {
      object_clear_flags(object, uint16_t(~POLY_SHADING_MASK));
      object_set_flags(object, pose.shading);
      transform_place(object.transform, pose.distance, pose.yaw, pose.pitch);
      render_prepare(context);
      render_clear(context);
      render_draw(context);
      FrameRecord frame{crc32_compute(pixels, sizeof pixels), {}};
      for (int32_t i = 0; i < context.draw_count; ++i) {
        frame.list.emplace_back(context.draw_list[i].depth, context.draw_list[i].polygon);
      }
      frames.push_back(std::move(frame));
    }
  }
  render_split = RENDER_SPLIT_DEFAULT;
  if (single != threaded) fault = "frames drawn on four threads differ from one thread's";
  current_transform = saved;
  render_detach(context, object);
  render_release(context);
  return fault;
}

using ObjectLoader = int (*)(Object3D&, const char*, int32_t*);

// One object load; `result` receives the loader's result. With `draw`, a loaded object is
// also drawn in frames that must come out the same on one thread and on four.
const char* replay_object(ObjectLoader loader, const char* path, bool magic_checked, int* result,
                          bool draw = false) {
  const long before = mem_live_blocks();
  Object3D object;
  object_reset(object);
  int32_t splits = -1;
  *result = loader(object, path, &splits);
  const char* fault = nullptr;
  if (*result == LOAD_OK) {
    if (!object_indices_valid(object)) fault = "loaded object has indices out of range";
    if (object.vertex_count <= 0 || object.polygon_count <= 0) fault = "loaded object is empty";
    if (splits < 0) fault = "split count not written";
    if (fault == nullptr && draw) fault = render_object(object);
  } else if (*result == LOAD_BAD_MAGIC && !magic_checked) {
    fault = "GEM loader reported a bad magic";
  } else if (*result < LOAD_MALFORMED || *result > LOAD_OK) {
    fault = "object loader result outside the defined set";
  } else if (!object_is_empty(object)) {
    fault = "failed object load left a partial object";
  }
  object_free(&object);
  if (mem_live_blocks() != before) fault = "object load leaked a block";
  return fault;
}

// Loads a picture both ways; `result` receives load_pcx's result.
const char* replay_picture(const char* path, long file_size, int* result) {
  const long before = mem_live_blocks();
  uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  uint8_t depth = 0;
  uint8_t palette[768];
  *result = load_pcx(path, &pixels, &width, &height, &depth, palette);
  const char* fault = nullptr;
  if (*result == 0) {
    if (pixels == nullptr || width == 0 || height == 0 || depth != 8) fault = "bad decoded picture";
    if (long(width) * height > long(MAX_RUN) * file_size) fault = "picture larger than its file";
  } else if (*result < 1 || *result > 6) {
    fault = "PCX result outside 1..6";
  } else if (mem_live_blocks() != before) {
    fault = "failed PCX load left a buffer";
  }
  Bitmap bitmap;
  const int picture = load_picture(path, bitmap, palette);
  if (picture != (*result == 0 ? 0 : -1)) fault = "load_picture disagrees with load_pcx";
  if (picture == 0 && fault == nullptr &&
      (bitmap.width != width || bitmap.height != height ||
       std::memcmp(bitmap.pixels, pixels, size_t{width} * height) != 0)) {
    fault = "the same picture decoded twice differs";
  }
  bitmap_free(&bitmap);
  mem_free(pixels);
  if (mem_live_blocks() != before) fault = "picture load leaked a block";
  return fault;
}

// Loads a demo; `result` receives recorder_load's result.
const char* replay_demo(const char* path, long file_size, int* result) {
  const long before = mem_live_blocks();
  recorder_mode = REC_IDLE;
  *result = recorder_load(path);
  const Recorder& r = recorder;
  const char* fault = nullptr;
  if (recorder_mode != REC_IDLE) fault = "recorder_load left the idle mode";
  if (*result == 0) {
    if (!r.x.samples || !r.y.samples || !r.buttons.samples) fault = "loaded demo lacks a stream";
    if (r.x.limit <= 0 || r.y.limit <= 0 || r.buttons.limit <= 0) fault = "loaded stream is empty";
    if (16 + 2L * r.x.limit + 2L * r.y.limit + r.buttons.limit > file_size) {
      fault = "demo streams longer than the file";
    }
    recorder_play();
    for (int32_t i = 0; i < REPLAYED_FRAMES && fault == nullptr; ++i) {
      uint8_t buttons = 0;
      int16_t x = 0, y = 0;
      recorder_read_input(&buttons, &x, &y);
    }
    recorder_stop();
  } else if (*result != -1) {
    fault = "recorder_load result outside 0 and -1";
  } else if (r.x.samples || r.y.samples || r.buttons.samples) {
    fault = "refused demo left a stream";
  }
  recorder_free();
  if (mem_live_blocks() != before) fault = "demo load leaked a block";
  return fault;
}

// Seek, tell and read of one member through its archive handle.
const char* check_member_access(FILE* handle, const ArchiveEntry& entry,
                                std::vector<uint8_t>& bytes) {
  if (res_seek(handle, 0, SEEK_END) != 0 || res_tell(handle) != entry.size) {
    return "member end is not at its size";
  }
  if (res_seek(handle, 0, SEEK_SET) != 0 || res_tell(handle) != 0) return "member start is not 0";
  bytes.resize(size_t(entry.size));
  if (entry.size > 0 && std::fread(bytes.data(), 1, bytes.size(), handle) != bytes.size()) {
    return "member shorter than its directory entry";
  }
  if (res_tell(handle) != entry.size) return "member read ends elsewhere than its size";
  return nullptr;
}

// Every reader on a member must give what it gives on the same bytes as a loose file.
const char* compare_member_with_loose(const char* name, const std::vector<uint8_t>& bytes) {
  const std::string loose = scratch_path(".member");
  if (!write_bytes(loose, bytes.data(), bytes.size())) return nullptr;
  const long size = long(bytes.size());
  const char* fault = nullptr;
  int in_archive = 0, on_disk = 0;
  struct ObjectCase {
    ObjectLoader loader;
    bool magic_checked;
  } objects[] = {{load_geo, true}, {load_gem, false}};
  for (const ObjectCase& c : objects) {
    if (!fault) fault = replay_object(c.loader, name, c.magic_checked, &in_archive);
    if (!fault) fault = replay_object(c.loader, loose.c_str(), c.magic_checked, &on_disk);
    if (!fault && in_archive != on_disk) fault = "object loads differently from a member";
  }
  if (!fault) fault = replay_picture(name, size, &in_archive);
  if (!fault) fault = replay_picture(loose.c_str(), size, &on_disk);
  if (!fault && in_archive != on_disk) fault = "picture loads differently from a member";
  if (!fault) fault = replay_demo(name, size, &in_archive);
  if (!fault) fault = replay_demo(loose.c_str(), size, &on_disk);
  if (!fault && in_archive != on_disk) fault = "demo loads differently from a member";
  std::remove(loose.c_str());
  return fault;
}

// Members whose bytes lie in the file must open; the others must be refused.
const char* replay_members(long file_size) {
  const ResourceArchive& a = resource_archive;
  if (a.count < 0 || a.count > ARCHIVE_MAX_ENTRIES) return "archive count outside 0..64";
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < a.count; ++i) {
    const std::string name = a.directory[i].name;
    const ArchiveEntry& first = a.directory[archive_find(name.c_str())];  // the one opened
    const bool inside =
        first.offset >= 0 && first.size >= 0 && int64_t{first.offset} + first.size <= file_size;
    FILE* handle = res_open(name.c_str(), "rb");
    if (handle != nullptr && handle != a.file) {  // a loose file of that name is in the way
      res_close(handle);
      continue;
    }
    if (!inside) {
      if (handle != nullptr) return "member outside the file was opened";
      continue;
    }
    if (handle == nullptr) return "listed member cannot be opened";
    if (const char* fault = check_member_access(handle, a.directory[a.current], bytes))
      return fault;
    if (const char* fault = compare_member_with_loose(name.c_str(), bytes)) return fault;
  }
  return nullptr;
}

}  // namespace

const char* replay_input_file(const uint8_t* data, size_t size) {
  static std::string path;
  path = scratch_path(".in");
  return write_bytes(path, data, size) ? path.c_str() : nullptr;
}

namespace {

const char* replay_object_file(ObjectLoader loader, const char* path, bool magic_checked,
                               bool draw) {
  int result = 0;
  const char* fault = replay_object(loader, path, magic_checked, &result, draw);
  return fault ? fault : result == LOAD_CANNOT_OPEN ? "existing file cannot be opened" : nullptr;
}

}  // namespace

const char* replay_geo(const char* path) {
  return replay_object_file(load_geo, path, true, false);
}

const char* replay_gem(const char* path) {
  return replay_object_file(load_gem, path, false, false);
}

const char* replay_geo_frames(const char* path) {
  return replay_object_file(load_geo, path, true, true);
}

const char* replay_gem_frames(const char* path) {
  return replay_object_file(load_gem, path, false, true);
}

const char* replay_pcx(const char* path) {
  int result = 0;
  const char* fault = replay_picture(path, size_of(path), &result);
  return fault ? fault : result == 1 ? "existing file cannot be opened" : nullptr;
}

const char* replay_demo_rec(const char* path) {
  int result = 0;
  return replay_demo(path, size_of(path), &result);
}

const char* replay_archive(const char* path) {
  const long before = mem_live_blocks();
  archive_close();
  const int result = archive_open(path, "rb");
  const char* fault = nullptr;
  if (result == 0) {
    fault = replay_members(size_of(path));
  } else if (result != -2 && result != -3) {
    fault = "archive_open result outside 0, -2 and -3";
  } else if (resource_archive.file != nullptr) {
    fault = "refused archive left open";
  }
  archive_close();
  if (mem_live_blocks() != before) fault = "archive replay leaked a block";
  return fault;
}
