// Frames drawn with 1, 2, 3, 5 and 8 threads are the same frames. Every shipped object,
// the stress objects of the limits test, random objects and a scene of several objects
// are drawn in each shading mode over a run of views (near, far, crossing the near plane,
// from inside), once with the work cut as the program cuts it and once cut very finely, so
// that the boundaries between chunks and bands fall everywhere even in small objects. Each frame is
// compared by its picture, its draw list and everything the pass leaves in the objects for the
// frames after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/shading.h"
#include "platform/crc32.h"
#include "platform/mem.h"
#include "scene_fixtures.h"
#include "stress_objects.h"

namespace {

// ThreadSanitizer makes every frame many times slower: it gets fewer views.
#if defined(__SANITIZE_THREAD__)
constexpr bool SLOW_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool SLOW_BUILD = true;
#else
constexpr bool SLOW_BUILD = false;
#endif
#else
constexpr bool SLOW_BUILD = false;
#endif

const int THREAD_COUNTS[] = {1, 2, 3, 5, 8};

// Cut so finely that every object of the test is split into many chunks and bands.
constexpr RenderSplit FINE_SPLIT = {0, 7, 5, 16, 8, 0, 64, 3};

struct View {
  float distance;  // in sizes of the object: 1 frames it, 0 puts the camera at its centre
  float yaw, pitch;
};

const View VIEWS[] = {{1.0f, 30, 20},   {0.3f, 200, 10}, {0.1f, 45, 5},    {0.0f, 20, 0},
                      {1.0f, 120, -40}, {0.3f, 300, 70}, {0.1f, 170, -80}, {1.0f, 75, 200},
                      {0.05f, 260, 15}, {0.0f, 250, 30}, {0.2f, 10, 95},   {0.6f, 330, -15}};
constexpr size_t ALL_VIEWS = std::size(VIEWS);
// The stress objects cover the screen many times over in every frame: a few views.
constexpr size_t STRESS_VIEWS = SLOW_BUILD ? 2 : 3;
constexpr size_t RANDOM_VIEWS = SLOW_BUILD ? 3 : 8;

// One attached object and where it stands: its placement is moved by `offset` first.
struct Placed {
  Object3D* object;
  float offset[3];
};

struct Frame {
  uint32_t picture, list, state;
  bool operator==(const Frame&) const = default;
};

template <typename T>
uint32_t crc_of(const T* data, size_t count, uint32_t crc = 0) {
  return crc32_compute(reinterpret_cast<const uint8_t*>(data), sizeof(T) * count) ^
         (crc * 0x9E3779B1u);
}

// Everything the pass leaves in an object that a later frame or the drawing reads.
uint32_t state_of(const Object3D& o) {
  const size_t n = static_cast<size_t>(o.vertex_count);
  uint32_t crc = crc_of(o.view_vertices, n);
  crc = crc_of(o.screen_points, n, crc);
  crc = crc_of(o.clip_codes, n, crc);
  crc = crc_of(o.rotated_normals, n, crc);
  for (int32_t i = 0; i < o.polygon_count; ++i) {
    const Polygon& p = o.polygons[i];
    crc = crc_of(p.shades, MAX_POLYGON_VERTICES, crc);
    crc = crc_of(&p.clip_state, 1, crc);
  }
  return crc_of(&o.transform.fixed_valid, 1, crc);
}

// Forgets what earlier frames left, so that every run starts from the same state.
void forget_frames(Object3D& o) {
  const size_t n = static_cast<size_t>(o.vertex_count);
  std::fill_n(&o.view_vertices[0][0], 3 * n, 0);
  std::fill_n(&o.screen_points[0][0], 2 * n, 0);
  std::fill_n(o.clip_codes, n, uint8_t{0});
  std::copy_n(&o.vertex_normals[0][0], 3 * n, &o.rotated_normals[0][0]);
  for (int32_t i = 0; i < o.polygon_count; ++i) {
    std::fill_n(o.polygons[i].shades, MAX_POLYGON_VERTICES, uint8_t{0});
    o.polygons[i].clip_state = 0;
  }
}

void place(Object3D& o, const float offset[3], float distance, float yaw, float pitch) {
  Transform* saved = current_transform;
  current_transform = &o.transform;
  transform_identity();
  transform_translate(offset[0], offset[1], offset[2] + distance);
  transform_rotate(yaw, 'y');
  transform_rotate(pitch, 'x');
  current_transform = saved;
}

class Threads : public Scene {
 protected:
  void TearDown() override {
    render_set_threads(1);
    render_split = RENDER_SPLIT_DEFAULT;
    Scene::TearDown();
  }

  // The frames of every view, drawn with the threads and the split in force.
  std::vector<Frame> run(const std::vector<Placed>& scene, bool geo, size_t view_count) {
    if (geo) {
      select(context.palette_ramps16);
    } else {
      select(context.palette_ramp128);
    }
    float size = 1;
    for (const Placed& p : scene) {
      forget_frames(*p.object);
      EXPECT_EQ(render_attach(context, *p.object), 0);
      size = std::max<float>(size, std::max(p.object->bbox_size[0], p.object->bbox_size[1]));
    }
    std::vector<Frame> frames;
    frames.reserve(view_count);
    const long allocations = mem_allocation_count();
    for (size_t vi = 0; vi < view_count; ++vi) {
      const View& v = VIEWS[vi];
      for (const Placed& p : scene) place(*p.object, p.offset, v.distance * size, v.yaw, v.pitch);
      frame();
      Frame f{crc_of(target.bitmap.pixels, 320 * 200), 0, 0};
      for (int32_t i = 0; i < context.draw_count; ++i) {
        const DrawListEntry& e = context.draw_list[i];
        for (size_t k = 0; k < scene.size(); ++k) {
          const Object3D& o = *scene[k].object;
          if (e.polygon >= o.polygons && e.polygon < o.polygons + o.polygon_count) {
            const int32_t at[3] = {e.depth, static_cast<int32_t>(k),
                                   static_cast<int32_t>(e.polygon - o.polygons)};
            f.list = crc_of(at, 3, f.list);
          }
        }
      }
      for (const Placed& p : scene) f.state = crc_of(&f.state, 1, state_of(*p.object));
      frames.push_back(f);
      EXPECT_TRUE(target.guards_intact());
    }
    EXPECT_EQ(mem_allocation_count(), allocations);  // threads or not, frames allocate nothing
    for (const Placed& p : scene) render_detach(context, *p.object);
    return frames;
  }

  // Every shading mode, every thread count, both splits: the frames of one thread.
  void expect_same_frames(const std::string& what, const std::vector<Placed>& scene, bool geo,
                          size_t view_count) {
    for (uint16_t shading : {uint16_t{0}, POLY_GOURAUD, POLY_PHONG}) {
      for (const Placed& p : scene) {
        object_clear_flags(*p.object, static_cast<uint16_t>(~POLY_SHADING_MASK));
        object_set_flags(*p.object, shading);
      }
      render_set_threads(1);
      render_split = RENDER_SPLIT_DEFAULT;
      const std::vector<Frame> reference = run(scene, geo, view_count);
      for (const RenderSplit& split : {RENDER_SPLIT_DEFAULT, FINE_SPLIT}) {
        for (int threads : THREAD_COUNTS) {
          SCOPED_TRACE(testing::Message()
                       << what << ", shading " << shading << ", " << threads << " threads, "
                       << (split.band_rows == FINE_SPLIT.band_rows ? "fine split"
                                                                   : "program's split"));
          ASSERT_EQ(render_set_threads(threads), 0);
          ASSERT_EQ(render_threads(), threads);
          render_split = split;
          const std::vector<Frame> frames = run(scene, geo, view_count);
          for (size_t v = 0; v < frames.size(); ++v) {
            EXPECT_EQ(frames[v].picture, reference[v].picture) << "view " << v;
            EXPECT_EQ(frames[v].list, reference[v].list) << "view " << v;
            EXPECT_EQ(frames[v].state, reference[v].state) << "view " << v;
          }
        }
      }
    }
  }
};

// A loaded object that frees itself.
struct Loaded {
  Object3D object{};
  ~Loaded() { object_free(&object); }
};

TEST_F(Threads, ShippedObjectsAreDrawnAsByOneThread) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  for (const char* folder : {"geo", "gem"}) {
    const fs::path dir = fs::path(ZOLT_RUN_DIR) / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) paths.push_back(entry.path().string());
  }
  if (paths.empty()) GTEST_SKIP() << "the run directory has not been built";
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    Loaded loaded;
    const bool geo = is_geo_path(path.c_str());
    ASSERT_EQ(geo ? load_geo(loaded.object, path.c_str(), nullptr)
                  : load_gem(loaded.object, path.c_str(), nullptr),
              LOAD_OK)
        << path;
    expect_same_frames(path, {{&loaded.object, {0, 0, 0}}}, geo, SLOW_BUILD ? 4 : ALL_VIEWS);
  }
}

TEST_F(Threads, StressObjectsAreDrawnAsByOneThread) {
  for (const HostileCase& c : HOSTILE_CASES) {
    TestObject o;
    // As many vertices, fewer polygons: each of them covers much of the screen.
    fill_object(o, c.vertices, c.polygons / (SLOW_BUILD ? 40 : 10), c.spread, c.all_behind, 91u);
    expect_same_frames(c.what, {{&o.finish(), {0, 0, 0}}}, true, STRESS_VIEWS);
  }
  TestObject rings;
  add_near_plane_rings(rings);
  expect_same_frames("nine-vertex polygons across every plane", {{&rings.finish(), {0, 0, 0}}},
                     true, ALL_VIEWS);
}

// A random walk of vertices with random polygons over nearby ones: polygons of every size
// and facing, with every flag (the highlight's among them) and long runs of details.
void random_walk_object(TestObject& o, int vertices, int polygons, uint32_t seed) {
  Random r{seed};
  int32_t at[3] = {0, 0, 0};
  for (int i = 0; i < vertices; ++i) {
    for (int32_t& c : at) c = std::clamp(c + r.range(-60, 60), -2000, 2000);
    const int16_t n = static_cast<int16_t>(r.range(-1024, 1024));
    o.add_vertex(at[0], at[1], at[2],
                 {n, static_cast<int16_t>(r.range(-1024, 1024)), static_cast<int16_t>(-n)});
  }
  for (int p = 0; p < polygons; ++p) {
    const int k = 1 + static_cast<int>(r.next() % MAX_POLYGON_VERTICES);
    uint16_t flags = static_cast<uint16_t>(
        r.next() & (POLY_OUTLINE | POLY_NO_FILL | POLY_HALF_BRIGHT | POLY_TWO_SIDED));
    if (r.next() % 3 == 0) flags |= POLY_DETAIL;
    if (r.next() % 23 == 0) flags |= POLY_FIXED_COLOUR | POLY_TWO_SIDED;
    Polygon& poly = o.add_polygon({}, static_cast<int16_t>(r.next() % 16), flags,
                                  {static_cast<int16_t>(r.range(-1024, 1024)), -600, 300});
    const int first = static_cast<int>(r.next() % (vertices - 16));
    for (int i = 0; i < k; ++i) {
      poly.indices[poly.vertex_count++] = static_cast<uint16_t>(first + r.next() % 16);
    }
  }
}

// Three objects in one scene: the depth and the flat shade that run from polygon to
// polygon are handed across chunks and objects.
TEST_F(Threads, RandomScenesAreDrawnAsByOneThread) {
  std::vector<std::unique_ptr<TestObject>> objects;
  std::vector<Placed> scene;
  for (uint32_t seed : {5u, 6u, 7u}) {
    objects.push_back(std::make_unique<TestObject>());
    random_walk_object(*objects.back(), 4000, SLOW_BUILD ? 1500 : 6000, seed);
    const float x = (static_cast<float>(seed) - 6.0f) * 1500.0f;
    scene.push_back({&objects.back()->finish(), {x, 0, 0}});
  }
  expect_same_frames("one random object", {scene[0]}, true, RANDOM_VIEWS);
  expect_same_frames("three random objects", scene, false, RANDOM_VIEWS);
}

}  // namespace
