// zolt-render: loads an object as the viewer does (GEO and GEM files with their loaders,
// every other model through the import module), places it in front of the camera as the
// See Object mode does and writes one frame as a 320x200 indexed PNG with the display
// palette, a JPEG, or (with --size N) a thumbnail: the object cropped and centred in a
// transparent square of N pixels, as a desktop's thumbnailer asks for (zolt.thumbnailer).
// With --frames N it renders N frames, turning 3 degrees a frame, and reports the frame
// rate: into an animated GIF at 50 frames a second (OUT.gif), or into N pictures named by a
// frame number (out%03d.png). --threads N (or ZOLT_THREADS) draws with N threads.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/capture.h"
#include "desktop/command_line.h"
#include "desktop/desktop_env.h"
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
#include "picture_file.h"
#include "platform/display.h"
#include "platform/dos_file.h"
#include "platform/headless/headless.h"
#include "platform/pixel_convert.h"
#include "render/render.h"
#include "thumbnail.h"

namespace {

constexpr int EXIT_FAILED = 1;  // a file that cannot be read or written, a bad variable
constexpr int MAX_THUMBNAIL_SIZE = 4096;
constexpr int TURNTABLE_DELAY_CS = 2;  // 50 frames a second, the fastest GIFs play
constexpr int JPEG_QUALITY = 90;
constexpr size_t PATH_SIZE = 4096;

const CommandLine LINE{
    "zolt-render",
    "zolt-render draws an object or a model as the ZOLT viewer first shows it, into a "
    "picture file.",
    "OUT is a PNG (the 320x200 picture with its palette, or a thumbnail with --size), a\n"
    "JPEG (.jpg or .jpeg) or an animated GIF (.gif, the frames turning 3 degrees each).\n"
    "With --frames N and a frame number in OUT (%d, %03d; %% for a percent sign) it\n"
    "writes N pictures, numbered from 0.\n"
    "\n"
    "Examples:\n"
    "  zolt-render teapot.obj teapot.png --yaw 30 --shading phong\n"
    "  zolt-render --size 256 teapot.obj thumbnail.png\n"
    "  zolt-render teapot.obj turn.gif --frames 120 --size 640\n"
    "  zolt-render teapot.obj turn%03d.png --frames 120\n"
    "See zolt-render(1)."};

struct Options {
  std::string object, out;
  float yaw = 0, pitch = 0, distance = 0;
  bool distance_given = false;
  std::string shading = "lambert";
  long frames = 0;  // 0: one frame, and no rate line
  int size = 0;     // 0: the 320x200 picture
  std::string threads;
  std::string up;
};

void define(CLI::App& app, Options& o) {
  app.add_option("OBJECT", o.object, "a GEO or GEM object, or any model file that Assimp reads")
      ->required();
  app.add_option("OUT", o.out, "the picture to write: .png, .jpg, .jpeg or .gif")->required();
  app.add_option("--yaw", o.yaw, "turn the object by DEG degrees about the vertical axis")
      ->type_name("DEG")
      ->check(command_line_real());
  app.add_option("--pitch", o.pitch, "tilt the object by DEG degrees towards the camera")
      ->type_name("DEG")
      ->check(command_line_real());
  CLI::Option* distance =
      app.add_option("--distance", o.distance,
                     "the camera's distance (default: the viewer's first view, which shows the "
                     "object whole at every turn)")
          ->type_name("Z")
          ->check(command_line_real());
  distance->each([&o](const std::string&) { o.distance_given = true; });
  app.add_option("--shading", o.shading, "lambert (flat, the default), gouraud or phong")
      ->type_name("lambert|gouraud|phong")
      ->check(command_line_word({"lambert", "gouraud", "phong"}));
  app.add_option("--frames", o.frames,
                 "draw N frames turning 3 degrees each, and print the frame rate: one GIF, or N "
                 "pictures when OUT holds a frame number")
      ->type_name("N")
      ->check(command_line_whole(1, 100000000));
  app.add_option("--size", o.size,
                 "a thumbnail N pixels square: the object cropped, centred, on a transparent "
                 "background (a JPEG's is black); a GIF N pixels wide")
      ->type_name("N")
      ->check(command_line_whole(1, MAX_THUMBNAIL_SIZE));
  app.add_option("--up", o.up,
                 "the axis that points up in a model of another format than GEO and GEM "
                 "(default: as the file says, else +Y)")
      ->type_name("+X|-X|+Y|-Y|+Z|-Z")
      ->check(command_line_accepted(import_up_valid, IMPORT_UP_EXPECTED));
  app.add_option("--threads", o.threads,
                 "threads that draw each frame, 1 to 64 (default: the cores, at most 8); the "
                 "picture is the same with any number [ZOLT_THREADS]")
      ->type_name("N")
      ->check(command_line_whole(1, 64));
}

// --threads, else ZOLT_THREADS, checked as the viewer checks them; -1 after the line that
// names a bad variable.
int choose_threads(const Options& o) {
  DesktopConfig config;
  char message[256];
  const char* variable = std::getenv("ZOLT_THREADS");
  if (!o.threads.empty()) {
    desktop_option_apply(&config, "--threads", o.threads.c_str(), message, sizeof message);
  } else if (variable && *variable &&
             desktop_setting_apply(&config, "ZOLT_THREADS", "ZOLT_THREADS", variable, message,
                                   sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
    return -1;
  }
  return config.threads;
}

struct Output {
  PictureFormat format = PictureFormat::PNG;
  bool numbered = false;  // the name holds a frame number: one picture a frame
};

int refuse(const std::string& text) {
  std::fprintf(stderr, "zolt-render: %s\n", text.c_str());
  return COMMAND_LINE_USAGE;
}

// What OUT asks for, checked against the options before anything is drawn.
int plan_output(const Options& o, Output* out) {
  out->format = picture_format(o.out.c_str());
  out->numbered = capture_pattern_check(o.out.c_str()) == 0;
  const std::string got = " got \"" + o.out + "\"";
  if (out->format == PictureFormat::UNKNOWN)
    return refuse("OUT: expected a name ending in .png, .jpg, .jpeg or .gif," + got);
  if (out->format == PictureFormat::GIF && out->numbered)
    return refuse("OUT: a GIF holds every frame, expected a name without a frame number," + got);
  if (o.frames > 1 && out->format != PictureFormat::GIF && !out->numbered) {
    return refuse("--frames " + std::to_string(o.frames) + " draws " + std::to_string(o.frames) +
                  " pictures: expected OUT with a frame number (such as turn%03d.png) or a "
                  "GIF," +
                  got);
  }
  return 0;
}

// Loads as the viewer opens a file named on its command line; prints the loader's message on
// failure. The viewer lists such a file under its upper-case name, whose extension chooses
// the reader: "torus.geo" is a GEO file. A thumbnail's reader has 10 seconds.
bool load(RenderContext& context, Object3D& object, const char* path, bool thumbnail,
          const std::string& up) {
  const bool model = !is_object_file_path(path);
  const bool geo = model || ends_with_any_case(path, ".GEO");
  errno = 0;
  ImportOptions options;
  if (thumbnail) options.seconds = IMPORT_THUMBNAIL_SECONDS;
  if (!up.empty()) import_up_parse(up.c_str(), &options.up);
  // The file as the desktop names it: '\\' is a character of a name, not a separator.
  load_use_own_paths(true);
  const int result = model ? import_object(object, path, options, nullptr)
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

// The turntable GIF: opened before the first frame, so that a bad name stops the tool early.
// With a size, N pixels wide in the picture's own shape.
bool open_gif(GifWriter& writer, const char* path, int size) {
  FILE* file = std::fopen(path, "wb");
  const int width = size ? size : SCREEN_WIDTH;
  const int height =
      size ? (size * SCREEN_HEIGHT + SCREEN_WIDTH / 2) / SCREEN_WIDTH : SCREEN_HEIGHT;
  if (file && gif_writer_open_sized(&writer, file, width, height) == 0) return true;
  std::fprintf(stderr, "zolt-render: cannot write \"%s\": %s\n", path,
               std::strerror(file ? ENOMEM : errno));
  return false;
}

constexpr uint8_t SECOND_CLEAR = 255;

// The frame drawn, and for a thumbnail which pixels the object covers: the object drawn again
// over colour 255 instead of 0 tells its own pixels of colour 0 from the background's.
void draw_frame(RenderContext& context, Bitmap& target, std::vector<uint8_t>* covered) {
  render_prepare(context);
  render_clear(context);
  render_draw(context);
  if (!covered) return;
  const size_t count = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
  const std::vector<uint8_t> first(target.pixels, target.pixels + count);
  render_prepare(context);
  std::memset(target.pixels, SECOND_CLEAR, count);
  render_draw(context);
  covered->resize(count);
  for (size_t i = 0; i < count; ++i)
    (*covered)[i] = first[i] != 0 || target.pixels[i] != SECOND_CLEAR;
  std::memcpy(target.pixels, first.data(), count);
}

// The frame as a JPEG: its own pixels, or the thumbnail over black.
int write_jpeg(const char* path, int size, const uint8_t* pixels, const uint8_t* covered,
               const uint8_t* palette) {
  if (size > 0) {
    const std::vector<uint8_t> rgba = thumbnail_make(size, pixels, covered, palette);
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
      for (int c = 0; c < 3; ++c)
        rgb[3 * i + c] = static_cast<uint8_t>(rgba[4 * i + c] * rgba[4 * i + 3] / 255);
    }
    return picture_write_jpeg(path, size, size, rgb.data(), JPEG_QUALITY);
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = pixel_expand6(palette[3 * pixels[i] + c]);
  }
  return picture_write_jpeg(path, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), JPEG_QUALITY);
}

// One frame into its picture file; false after the line that says why it failed.
bool write_picture(const char* path, PictureFormat format, int size, const uint8_t* pixels,
                   const uint8_t* covered) {
  const uint8_t* palette = headless_palette();
  int r;
  if (format == PictureFormat::JPEG) {
    r = write_jpeg(path, size, pixels, covered, palette);
  } else if (size > 0) {
    r = picture_write_png_rgba(path, size, size,
                               thumbnail_make(size, pixels, covered, palette).data());
  } else {
    r = png_write_indexed(path, SCREEN_WIDTH, SCREEN_HEIGHT, pixels, SCREEN_WIDTH, palette, 6, 1,
                          1);
  }
  if (r == 0) return true;
  std::fprintf(stderr, "zolt-render: cannot write \"%s\": %s\n", path,
               std::strerror(errno ? errno : EIO));
  return false;
}

// The name of frame f: OUT itself, or OUT with the frame number.
const char* frame_path(const Options& o, const Output& out, long f, char* path) {
  if (!out.numbered) return o.out.c_str();
  capture_pattern_format(o.out.c_str(), static_cast<uint32_t>(f), path, PATH_SIZE);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = command_line_parse(LINE, argc, argv, [&o](CLI::App& app) { define(app, o); });
  if (parsed != COMMAND_LINE_RUN) return parsed;
  Output out;
  if (plan_output(o, &out) != 0) return COMMAND_LINE_USAGE;
  const int threads = choose_threads(o);
  if (threads < 0) return EXIT_FAILED;
  trig_tables_init();
  render_set_threads(threads);
  static RenderContext context;
  render_init(context);
  Bitmap target;
  if (bitmap_alloc(target, SCREEN_WIDTH, SCREEN_HEIGHT, 8, nullptr) != 0) {
    std::fputs("zolt-render: out of memory\n", stderr);
    return EXIT_FAILED;
  }
  render_set_viewport(context, SCREEN_WIDTH, SCREEN_HEIGHT);
  context.target = &target;

  Object3D object{};
  object_reset(object);
  if (!load(context, object, o.object.c_str(), o.size > 0, o.up)) return EXIT_FAILED;
  const uint16_t shading = o.shading == "phong"     ? SHADING_PHONG
                           : o.shading == "gouraud" ? SHADING_GOURAUD
                                                    : SHADING_LAMBERT;
  if (shading != SHADING_LAMBERT) object_set_flags(object, shading);
  if (render_attach(context, object) != 0) {
    std::fputs("Sorry, insufficient free memory\nto display the object\n", stderr);
    return EXIT_FAILED;
  }
  const float distance =
      o.distance_given ? o.distance : static_cast<float>(object_view_distance(object));

  const bool gif = out.format == PictureFormat::GIF;
  GifWriter writer;
  if (gif && !open_gif(writer, o.out.c_str(), o.size)) return EXIT_FAILED;
  const long frames = o.frames > 0 ? o.frames : 1;
  double seconds = 0;  // drawing only, not the writing of pictures
  int status = 0;
  char path[PATH_SIZE];
  std::vector<uint8_t> covered;
  const bool thumbnail = o.size > 0 && !gif;
  for (long f = 0; f < frames && status == 0; ++f) {
    const auto start = std::chrono::steady_clock::now();
    transform_place(object.transform, distance, o.yaw + 3.0f * static_cast<float>(f), o.pitch);
    draw_frame(context, target, thumbnail ? &covered : nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (gif) {
      if (gif_writer_frame(&writer, target.pixels, headless_palette(), TURNTABLE_DELAY_CS) != 0)
        status = EXIT_FAILED;
    } else if (!write_picture(frame_path(o, out, f, path), out.format, o.size, target.pixels,
                              covered.data())) {
      status = EXIT_FAILED;
    }
  }
  if (gif && (gif_writer_close(&writer) != 0 || status != 0)) {
    std::fprintf(stderr, "zolt-render: cannot write \"%s\": %s\n", o.out.c_str(),
                 std::strerror(writer.error ? writer.error : EIO));
    status = EXIT_FAILED;
  }
  if (o.frames > 0 && status == 0) {
    std::printf("%ld frames in %.3f s: %.1f frames/sec\n", frames, seconds,
                seconds > 0 ? frames / seconds : 0.0);
  }
  render_detach(context, object);
  render_release(context);
  object_free(&object);
  bitmap_free(&target);
  return status;
}
