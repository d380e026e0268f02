// Running out of memory in each operation that allocates, on the shipped data: every
// allocation of a successful run is made to fail in turn. Each failure must give the
// operation's defined result, leave no block behind and no half-made record, and the next
// call must succeed with exactly what a first success gave.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/recorder.h"
#include "gfx2d/archive.h"
#include "gfx2d/bitmap.h"
#include "gfx2d/font.h"
#include "gfx2d/pcx.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/object.h"
#include "platform/headless/headless.h"
#include "platform/mem.h"
#include "render/render.h"
#include "support/scratch_dir.h"

namespace {

const std::string RUN = ZOLT_RUN_DIR;

struct Operation {
  const char* name;
  std::function<int()> run;                    // 0 on success
  std::function<void()> release;               // undoes a success
  std::function<bool(int)> failed_as_defined;  // the result and the state a failure leaves
  std::function<std::string()> fingerprint;    // what a success produced
};

template <typename T>
void append_bytes(std::string& out, const T* data, size_t count) {
  if (data != nullptr) out.append(reinterpret_cast<const char*>(data), sizeof(T) * count);
}

void exercise(const Operation& op, long least_allocations = 1) {
  SCOPED_TRACE(op.name);
  const long live = mem_live_blocks();
  const long before = mem_allocation_count();
  ASSERT_EQ(op.run(), 0);
  const long needed = mem_allocation_count() - before;
  const std::string reference = op.fingerprint();
  op.release();
  ASSERT_EQ(mem_live_blocks(), live);
  EXPECT_GE(needed, least_allocations);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << needed);
    mem_fail_at(n);
    const int result = op.run();
    mem_fail_at(0);
    EXPECT_TRUE(op.failed_as_defined(result)) << "result " << result;
    if (result == 0) op.release();
    EXPECT_EQ(mem_live_blocks(), live);
    ASSERT_EQ(op.run(), 0);
    EXPECT_TRUE(op.fingerprint() == reference);
    op.release();
  }
}

// --- objects ---

Object3D object;

std::string object_fingerprint(const Object3D& o) {
  std::string out;
  append_bytes(out, &o.vertex_count, 1);
  append_bytes(out, &o.polygon_count, 1);
  append_bytes(out, o.vertices, size_t(o.vertex_count));
  append_bytes(out, o.vertex_normals, size_t(o.vertex_count));
  for (int32_t i = 0; i < o.polygon_count; ++i) {
    const Polygon& p = o.polygons[i];
    append_bytes(out, &p.vertex_count, 1);
    append_bytes(out, p.indices, MAX_POLYGON_VERTICES);
    append_bytes(out, p.normal, 3);
    append_bytes(out, &p.colour, 1);
    append_bytes(out, &p.flags, 1);
  }
  return out;
}

bool object_is_empty(const Object3D& o) {
  return o.vertex_capacity == 0 && o.polygon_capacity == 0 && o.polygons == nullptr &&
         o.vertices == nullptr && o.vertex_normals == nullptr && o.screen_points == nullptr;
}

// A failed load leaves nothing; a split that cannot grow the polygons drops the remainder and
// still loads, so a success is defined too, with a usable object.
bool object_load_failed_as_defined(int result) {
  if (result == LOAD_OK) return object_indices_valid(object) && object.polygon_count > 0;
  return result == LOAD_NO_MEMORY && object_is_empty(object);
}

Operation object_load(const char* name, const std::string& path, bool geo) {
  return {name,
          [path, geo] {
            object_reset(object);
            return geo ? load_geo(object, path.c_str(), nullptr)
                       : load_gem(object, path.c_str(), nullptr);
          },
          [] { object_free(&object); }, object_load_failed_as_defined,
          [] { return object_fingerprint(object); }};
}

TEST(OutOfMemory, ShippedObjects) {
  const struct {
    const char* file;
    bool geo;
  } files[] = {
      {"geo/TORUS10M.GEO", true},
      {"geo/HOUSE.GEO", true},
      {"geo/SADDLE.GEO", true},
      {"gem/VASE.GEM", false},
  };
  for (const auto& f : files) exercise(object_load(f.file, RUN + "/" + f.file, f.geo), 8);
}

// --- pictures and the font, read from the archive's members ---

struct ArchiveScope {
  ScratchDir scratch;  // no loose pictures here: they come from the archive
  ArchiveScope() { EXPECT_EQ(archive_open((RUN + "/zolt.qav").c_str(), "rb"), 0); }
  ~ArchiveScope() { archive_close(); }
};

Bitmap picture;
Font font;

std::string bitmap_fingerprint(const Bitmap& b) {
  std::string out;
  append_bytes(out, &b.width, 1);
  append_bytes(out, &b.height, 1);
  append_bytes(out, b.pixels, size_t{b.width} * b.height);
  return out;
}

TEST(OutOfMemory, PicturesAndFontFromTheArchive) {
  ArchiveScope archive;
  for (const char* name : {"pointer.pcx", "about.pcx", "cockpit.pcc"}) {
    exercise({name, [name] { return load_picture(name, picture, nullptr); },
              [] { bitmap_free(&picture); },
              [](int r) {
                return (r == -1 || r == -2) && picture.pixels == nullptr && picture.rows == nullptr;
              },
              [] { return bitmap_fingerprint(picture); }});
  }
  exercise(
      {"font6x7.pcx", [] { return font_load(font, "font6x7.pcx"); }, [] { bitmap_free(&font); },
       [](int r) { return r == -1 && font.pixels == nullptr && font.rows == nullptr; },
       [] { return bitmap_fingerprint(font) + char(font.glyph_width) + char(font.glyph_height); }});
}

TEST(OutOfMemory, ArchiveOpenNeedsNoHeap) {
  const std::string path = RUN + "/zolt.qav";
  exercise({"zolt.qav", [path] { return archive_open(path.c_str(), "rb"); }, archive_close,
            [](int) { return false; },
            [] {
              return std::string(reinterpret_cast<const char*>(resource_archive.directory),
                                 sizeof resource_archive.directory);
            }},
           0);
}

// --- the demo recorder ---

std::string recorder_fingerprint() {
  std::string out;
  append_bytes(out, recorder.x.samples, size_t(recorder.x.limit));
  append_bytes(out, recorder.y.samples, size_t(recorder.y.limit));
  append_bytes(out, recorder.buttons.samples, size_t(recorder.buttons.limit));
  return out;
}

// A new recording: its mode, limits and positions (the samples are not written yet).
std::string recording_fingerprint() {
  std::string out(1, char(recorder_mode));
  for (const int32_t* v :
       {&recorder.x.limit, &recorder.x.position, &recorder.y.limit, &recorder.y.position,
        &recorder.buttons.limit, &recorder.buttons.position}) {
    append_bytes(out, v, 1);
  }
  return out;
}

bool recorder_is_empty() {
  return recorder_mode == REC_IDLE && !recorder.x.samples && !recorder.y.samples &&
         !recorder.buttons.samples;
}

TEST(OutOfMemory, RecorderStartAndLoad) {
  ScratchDir scratch;
  headless_reset();
  const auto stop = [] {
    recorder_stop();
    recorder_free();
  };
  exercise({"start recording", recorder_start_recording, stop,
            [](int r) { return r == -1 && recorder_is_empty(); }, recording_fingerprint},
           3);
  // A demo long enough that every stream has grown twice.
  ASSERT_EQ(recorder_start_recording(), 0);
  for (int i = 0; i < 2 * RECORD_CHUNK + 5; ++i) {
    headless_set_mouse(uint16_t(i & 3), int16_t(i % 640), int16_t(i % 200));
    uint8_t b;
    int16_t x, y;
    recorder_read_input(&b, &x, &y);
  }
  ASSERT_EQ(recorder_save("DEMO.REC"), 0);
  stop();
  exercise({"load DEMO.REC", [] { return recorder_load("DEMO.REC"); }, stop,
            [](int r) { return r == -1 && recorder_is_empty(); }, recorder_fingerprint},
           3);
}

// --- attaching to the render context ---

RenderContext context;
Object3D first, second;

std::string context_fingerprint() {
  std::string out;
  append_bytes(out, &context.object_count, 1);
  append_bytes(out, &context.draw_capacity, 1);
  append_bytes(out, context.objects, size_t(context.object_count));
  return out;
}

TEST(OutOfMemory, RenderAttach) {
  render_init(context);
  render_set_viewport(context, 320, 200);
  ASSERT_EQ(load_geo(first, (RUN + "/geo/TORUS10M.GEO").c_str(), nullptr), LOAD_OK);
  ASSERT_EQ(load_geo(second, (RUN + "/geo/HOUSE.GEO").c_str(), nullptr), LOAD_OK);
  // Into an empty context, and beside an attached object: a failure leaves the context as it was.
  for (Object3D* attached : {static_cast<Object3D*>(nullptr), &first}) {
    if (attached) {
      ASSERT_EQ(render_attach(context, *attached), 0);
    }
    const std::string empty = context_fingerprint();
    exercise({attached ? "second object" : "first object",
              [] { return render_attach(context, second); }, [] { render_detach(context, second); },
              [empty, attached](int r) {
                return r == -1 && context_fingerprint() == empty &&
                       (context.draw_list != nullptr) == (attached != nullptr);
              },
              context_fingerprint});
    if (attached) render_detach(context, *attached);
  }
  EXPECT_EQ(context.draw_list, nullptr);
  render_release(context);
  object_free(&first);
  object_free(&second);
}

}  // namespace
