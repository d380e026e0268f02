// zolt-render: loads an object as the viewer does (GEO and GEM files with their loaders,
// every other model through the import module), places it in front of the camera as the
// See Object mode does and writes one frame as a 320x200 indexed PNG with the display
// palette. With --frames N it renders N frames, turning 3 degrees a frame, and reports the
// frame rate; OUT.gif makes those frames an animated turntable at 50 frames a second. With
// --size N it writes the frame as a thumbnail instead: an RGB picture of the window's 4:3
// shape, N pixels wide, as a desktop's thumbnailer asks for (zolt.thumbnailer). --threads N
// draws with N threads (default: the cores, up to 8).
//
//   zolt-render OBJECT OUT.png|OUT.gif [--yaw DEG] [--pitch DEG] [--distance Z]
//               [--shading lambert|gouraud|phong] [--frames N] [--size N] [--threads N]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/gif_write.h"
#include "desktop/png_write.h"
#include "gfx2d/bitmap.h"
#include "import/import.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/object.h"
#include "model/shading.h"
#include "platform/display.h"
#include "platform/dos_file.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "thumbnail.h"

namespace {

const char* const USAGE =
    "usage: zolt-render OBJECT OUT.png|OUT.gif [--yaw DEG] [--pitch DEG] [--distance Z] "
    "[--shading lambert|gouraud|phong] [--frames N] [--size N] [--threads 1..64]\n";

constexpr long MAX_THUMBNAIL_SIZE = 4096;

struct Options {
  const char* object = nullptr;
  const char* out = nullptr;
  float yaw = 0, pitch = 0, distance = 0;
  bool distance_given = false;
  ShadingMode shading = SHADING_LAMBERT;
  long frames = 0;
  long size = 0;    // 0: the 320x200 indexed picture
  int threads = 0;  // the renderer's default
};

bool parse_float(const char* text, float& out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v == v) || v > 1e30 || v < -1e30) return false;
  out = static_cast<float>(v);
  return true;
}

bool parse_options(int argc, char** argv, Options& o) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(a, "--yaw") == 0 && has_value) {
      if (!parse_float(argv[++i], o.yaw)) return false;
    } else if (std::strcmp(a, "--pitch") == 0 && has_value) {
      if (!parse_float(argv[++i], o.pitch)) return false;
    } else if (std::strcmp(a, "--distance") == 0 && has_value) {
      if (!parse_float(argv[++i], o.distance)) return false;
      o.distance_given = true;
    } else if (std::strcmp(a, "--shading") == 0 && has_value) {
      const char* s = argv[++i];
      if (std::strcmp(s, "lambert") == 0)
        o.shading = SHADING_LAMBERT;
      else if (std::strcmp(s, "gouraud") == 0)
        o.shading = SHADING_GOURAUD;
      else if (std::strcmp(s, "phong") == 0)
        o.shading = SHADING_PHONG;
      else
        return false;
    } else if (std::strcmp(a, "--frames") == 0 && has_value) {
      char* end = nullptr;
      errno = 0;
      o.frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || errno != 0 || o.frames < 1 || o.frames > 100000000) return false;
    } else if (std::strcmp(a, "--size") == 0 && has_value) {
      char* end = nullptr;
      errno = 0;
      o.size = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || errno != 0 || o.size < 1 || o.size > MAX_THUMBNAIL_SIZE) return false;
    } else if (std::strcmp(a, "--threads") == 0 && has_value) {
      char* end = nullptr;
      errno = 0;
      const long threads = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || errno != 0 || threads < 1 || threads > 64) return false;
      o.threads = static_cast<int>(threads);
    } else if (a[0] == '-' && a[1] == '-') {
      return false;
    } else if (positional == 0) {
      o.object = a;
      ++positional;
    } else if (positional == 1) {
      o.out = a;
      ++positional;
    } else {
      return false;
    }
  }
  return positional == 2;
}

// Loads as the viewer opens a file named on its command line; prints the loader's message on
// failure. The viewer lists such a file under its upper-case name, whose extension chooses
// the reader: "torus.geo" is a GEO file.
bool load(RenderContext& context, Object3D& object, const char* path) {
  const bool model = !is_object_file_path(path);
  const bool geo = model || ends_with_any_case(path, ".GEO");
  errno = 0;
  const int result = model ? import_object(object, path, ImportOptions{}, nullptr)
                     : geo ? load_geo(object, path, nullptr)
                           : load_gem(object, path, nullptr);
  if (result != LOAD_OK) {
    char message[1024];
    load_describe_failure(message, sizeof message, result, path, errno);
    std::fprintf(stderr, "%s\n", message);
    return false;
  }
  if (geo)
    render_use_ramps16(context);
  else
    render_use_ramp128(context);
  palette_write(&UI_PALETTE[0][0], 0, UI_PALETTE_ENTRIES);
  return true;
}

constexpr int TURNTABLE_DELAY_CS = 2;  // 50 frames a second, the fastest GIFs play

// The turntable GIF: opened before the first frame, so that a bad name stops the tool early.
bool open_gif(GifWriter& writer, const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (file && gif_writer_open(&writer, file, 1, GifAspect::SQUARE) == 0) return true;
  std::fprintf(stderr, "zolt-render: cannot write \"%s\": %s\n", path,
               std::strerror(file ? ENOMEM : errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) {
    std::fputs(USAGE, stderr);
    return 1;
  }
  trig_tables_init();
  render_set_threads(o.threads);
  static RenderContext context;
  render_init(context);
  Bitmap target;
  if (bitmap_alloc(target, SCREEN_WIDTH, SCREEN_HEIGHT, 8, nullptr) != 0) {
    std::fputs("zolt-render: out of memory\n", stderr);
    return 1;
  }
  render_set_viewport(context, SCREEN_WIDTH, SCREEN_HEIGHT);
  context.target = &target;

  Object3D object{};
  object_reset(object);
  if (!load(context, object, o.object)) return 1;
  if (o.shading != SHADING_LAMBERT) object_set_flags(object, static_cast<uint16_t>(o.shading));
  if (render_attach(context, object) != 0) {
    std::fputs("Sorry, insufficient free memory\nto display the object\n", stderr);
    return 1;
  }
  const float distance =
      o.distance_given ? o.distance : static_cast<float>(object_view_distance(object));

  const bool gif = is_gif_path(o.out);
  GifWriter writer;
  if (gif && !open_gif(writer, o.out)) return 1;
  const long frames = o.frames > 0 ? o.frames : 1;
  double seconds = 0;  // drawing only, not the GIF's encoding
  int status = 0;
  for (long f = 0; f < frames; ++f) {
    const auto start = std::chrono::steady_clock::now();
    transform_place(object.transform, distance, o.yaw + 3.0f * static_cast<float>(f), o.pitch);
    render_prepare(context);
    render_clear(context);
    render_draw(context);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (gif && status == 0 &&
        gif_writer_frame(&writer, target.pixels, headless_palette(), TURNTABLE_DELAY_CS) != 0) {
      status = 1;
    }
  }
  if (gif) {
    if (gif_writer_close(&writer) != 0 || status != 0) {
      std::fprintf(stderr, "zolt-render: cannot write \"%s\": %s\n", o.out,
                   std::strerror(writer.error ? writer.error : EIO));
      status = 1;
    }
  } else if ((o.size > 0 ? thumbnail_write(o.out, static_cast<int>(o.size), target.pixels,
                                           headless_palette())
                         : png_write_indexed(o.out, SCREEN_WIDTH, SCREEN_HEIGHT, target.pixels,
                                             SCREEN_WIDTH, headless_palette(), 6, 1, 1)) != 0) {
    std::fprintf(stderr, "zolt-render: cannot write \"%s\": %s\n", o.out, std::strerror(errno));
    status = 1;
  }
  if (o.frames > 0) {
    std::printf("%ld frames in %.3f s: %.1f frames/sec\n", frames, seconds,
                seconds > 0 ? frames / seconds : 0.0);
  }
  render_detach(context, object);
  render_release(context);
  object_free(&object);
  bitmap_free(&target);
  return status;
}
