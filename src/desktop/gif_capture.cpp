// The run's GIF recordings: the window's (Ctrl+Alt+F5, Shift+F12) and the capture GIF.
#include "desktop/gif_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/desktop_env.h"
#include "desktop/gif_recorder.h"
#include "desktop/notice.h"
#include "desktop/screenshot.h"
#include "platform/display.h"

namespace {

// Runs up to two GIF recordings of the same frames: one that is toggled and goes to a new file in
// the screenshot folder, and one that goes to the configured capture file from the start of the
// run. Both live in one shared state, which gif_capture_start_run must fill first; each frame is
// then offered to the active recorders, and gif_capture_end_run stops those still running. A
// recorder that has failed is stopped during the frame call that notices it. When full, the
// toggled recording drops frames and the capture waits.
constexpr size_t PATH_SIZE = 4096;
constexpr char RECORDING_TITLE[] = "recording GIF (Shift+F12 stops)";

// window_path must keep its text while window records, since stopping reports or removes the file
// by that name. capture_path stays null unless the capture recorder has started.
struct GifCapture {
  int scale = 2;
  GifAspect aspect = GifAspect::SQUARE;
  const char* screenshots = nullptr;
  GifRecorder window;
  char window_path[PATH_SIZE] = "";
  GifRecorder capture;
  const char* capture_path = nullptr;
};

GifCapture gifs;

const char* environment(const char* name) {
  return std::getenv(name);
}

const char* file_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void start_window_recording() {
  char folder[PATH_SIZE];
  if (screenshot_folder(gifs.screenshots, environment, folder, sizeof folder) < 0) {
    std::fprintf(stderr, "GIF not recorded: set ZOLT_SCREENSHOTS or HOME\n");
    notice_post("GIF not recorded: no folder for it");
    return;
  }
  FILE* file = screenshot_create(folder, "gif", gifs.window_path, sizeof gifs.window_path);
  if (!file) {
    // Fetched before any printing, which may change errno.
    const char* why = std::strerror(errno);
    std::fprintf(stderr, "GIF not recorded in %s: %s\n", folder, why);
    notice_post("GIF not recorded: %s", why);
    return;
  }
  if (gif_recorder_start(&gifs.window, file, gifs.scale, gifs.aspect, GifWhenFull::DROP) < 0) {
    // The file already exists by now, so a failed start takes it away again.
    std::remove(gifs.window_path);
    std::fprintf(stderr, "GIF not recorded: out of memory\n");
    notice_post("GIF not recorded: out of memory");
    return;
  }
  display_set_title_activity(RECORDING_TITLE);
}

void stop_window_recording(uint64_t now_ns) {
  GifRecording r;
  const char* path = gifs.window_path;
  display_set_title_activity(nullptr);
  const int status = gif_recorder_stop(&gifs.window, now_ns, &r);
  if (status == 0 && r.frames == 0) {  // stopped before the first frame: no GIF at all
    std::remove(path);
    std::printf("GIF not saved: no frame was recorded\n");
    std::fflush(stdout);
    notice_post("GIF not saved: no frame was recorded");
    return;
  }
  if (status == 0) {
    std::printf("GIF saved: %s (%u frames, %.2f s", path, static_cast<unsigned>(r.frames),
                r.hundredths / 100.0);
    // Goes inside the bracket that the next line closes: "(40 frames, 2.50 s; 3 frames dropped)".
    if (r.dropped) std::printf("; %u frames dropped", static_cast<unsigned>(r.dropped));
    std::printf(")\n");
    std::fflush(stdout);
    notice_post("GIF saved: %s", file_name(path));
    return;
  }
  // The recorder's own error is used, not errno, which later calls may have overwritten.
  const char* why = std::strerror(r.error);
  std::fprintf(stderr, "GIF recording stopped: cannot write %s: %s (%u frames kept)\n", path, why,
               static_cast<unsigned>(r.frames));
  notice_post("GIF recording stopped: %s", why);
  if (r.frames == 0) std::remove(path);  // not even the first frame: no GIF at all
}

// Success is silent here; only a failure prints a line, with the number of frames the file holds.
void stop_capture(uint64_t now_ns) {
  GifRecording r;
  if (gif_recorder_stop(&gifs.capture, now_ns, &r) != 0) {
    std::fprintf(stderr, "ZOLT_CAPTURE: %s ends after %u frames: %s\n", gifs.capture_path,
                 static_cast<unsigned>(r.frames), std::strerror(r.error));
  }
  if (r.frames == 0) std::remove(gifs.capture_path);  // no frame was captured
}

}  // namespace

void gif_capture_start_run(const DesktopConfig& config) {
  gifs.scale = config.gif_scale;
  gifs.aspect = config.gif_aspect;
  gifs.screenshots = config.screenshots;
  gifs.capture_path = nullptr;
  if (!config.capture || !is_gif_path(config.capture)) return;
  FILE* file = std::fopen(config.capture, "wb");
  if (!file) {
    std::fprintf(stderr, "ZOLT_CAPTURE: cannot write %s: %s\n", config.capture,
                 std::strerror(errno));
    return;
  }
  if (gif_recorder_start(&gifs.capture, file, config.gif_scale, config.gif_aspect,
                         GifWhenFull::WAIT) < 0) {
    std::fprintf(stderr, "ZOLT_CAPTURE: cannot write %s: out of memory\n", config.capture);
    std::remove(config.capture);
    return;
  }
  // Set only once the recorder runs, so stop_capture has a name whenever the capture is active.
  // The pointer is kept, not the text, which must last until the run ends.
  gifs.capture_path = config.capture;
}

void gif_capture_frame(const uint8_t* pixels, const uint8_t* palette6, bool captured,
                       uint64_t now_ns) {
  // The toggled recording takes every frame; captured only selects frames for the capture file.
  if (gif_recorder_active(&gifs.window)) {
    gif_recorder_add(&gifs.window, pixels, palette6, now_ns);
    if (gif_recorder_failed(&gifs.window)) stop_window_recording(now_ns);
  }
  if (gif_recorder_active(&gifs.capture)) {
    if (captured) gif_recorder_add(&gifs.capture, pixels, palette6, now_ns);
    // Asked even on frames that are not captured, so a failure does not wait for the next captured
    // one.
    if (gif_recorder_failed(&gifs.capture)) stop_capture(now_ns);
  }
}

void gif_capture_toggle(uint64_t now_ns) {
  if (gif_recorder_active(&gifs.window))
    stop_window_recording(now_ns);
  else
    start_window_recording();
}

bool gif_capture_recording() {
  return gif_recorder_active(&gifs.window);
}

// Uses the same stops as during the run, so an open recording still gets its message and one
// without frames loses its file.
void gif_capture_end_run(uint64_t now_ns) {
  if (gif_recorder_active(&gifs.window)) stop_window_recording(now_ns);
  if (gif_recorder_active(&gifs.capture)) stop_capture(now_ns);
}
