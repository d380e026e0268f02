// The desktop's part of a run: the frame log, frame capture, GIF recordings, screenshots
// and the settings file, fed by the platform's hooks.
#include "desktop/run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/capture.h"
#include "desktop/desktop_env.h"
#include "desktop/gif_capture.h"
#include "desktop/png_write.h"
#include "desktop/screenshot.h"
#include "desktop/settings.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/session.h"

namespace {

// Counts the terminating zero, so a note holds at most 511 characters; picture_shown adds 64 bytes
// to it for the rest of a log line.
constexpr size_t NOTE_SIZE = 512;
constexpr size_t PATH_SIZE = 4096;
constexpr char BOX_NOTE[] = "message box";
// Keeps the picture of a message box apart from the capture that the same frame number would name.
constexpr char BOX_SUFFIX[] = "-box";

// The state behind the hooks for one run: desktop_start fills it and run_ending puts it back to
// its defaults. The config is a plain copy, so the strings it points at must live as long as the
// run.
struct Run {
  DesktopConfig config;
  FILE* framelog = nullptr;
  // Set when the capture setting is a pattern for PNG files and not a GIF path; the first failed
  // capture clears it.
  bool capturing = false;
  char note[NOTE_SIZE] = "";
};

Run run;

// Gives getenv the const char* result that the lookup parameters ask for; a pointer to std::getenv
// itself has another type.
const char* environment(const char* name) {
  return std::getenv(name);
}

// Mode "w" empties a log left by an earlier run. On failure the pointer stays null, which
// picture_shown takes as no log wanted.
int open_framelog(const char* path) {
  run.framelog = std::fopen(path, "w");
  if (run.framelog) return 0;
  std::fprintf(stderr, "ZOLT_FRAMELOG: cannot write %s: %s\n", path, std::strerror(errno));
  return -1;
}

void capture_frame(uint32_t frame, bool due, const char* suffix) {
  const DesktopConfig& c = run.config;
  if (!run.capturing || !due) return;
  char path[PATH_SIZE];
  // From here r carries the first failure past the remaining steps to the one message below.
  int r = capture_pattern_format(c.capture, frame, path, sizeof path);
  if (r == 0 && *suffix) r = capture_name_add_suffix(path, sizeof path, suffix);
  if (r == 0) {
    r = png_write_indexed(path, SCREEN_WIDTH, SCREEN_HEIGHT, display_video_memory(), SCREEN_WIDTH,
                          display_palette(), 6, 1, 1);
  }
  if (r != 0) {  // said once; the run goes on without captures
    std::fprintf(stderr, "ZOLT_CAPTURE: cannot write frame %u to %s: %s\n",
                 static_cast<unsigned>(frame), r == -1 ? path : c.capture,
                 r == -1 ? std::strerror(errno) : "write error");
    run.capturing = false;
  }
}

// The frame log line and the capture of what the screen shows now.
void picture_shown(uint32_t frame, bool message_box) {
  if (run.framelog) {
    char line[NOTE_SIZE + 64];
    int n = framelog_format(line, sizeof line, frame, display_video_memory(), display_palette(),
                            message_box ? BOX_NOTE : run.note);
    if (n > 0) std::fwrite(line, 1, static_cast<size_t>(n), run.framelog);
    // Flushed line by line, so the log is complete up to the last frame even if the process dies.
    std::fflush(run.framelog);
  }
  // With capture_every 10, frames 0, 10 and 20 are due. The value must not be 0, as it divides
  // here.
  const bool due = frame % run.config.capture_every == 0;
  capture_frame(frame, due, message_box ? BOX_SUFFIX : "");
  // Gets each picture, due or not, and does not look at run.capturing, so a failed PNG capture
  // leaves recordings alone.
  gif_capture_frame(display_video_memory(), display_palette(), due, clock_now_ns());
}

// Saves the picture on screen as a numbered PNG screenshot and prints its path.
void screenshot() {
  char folder[PATH_SIZE];
  char path[PATH_SIZE];
  if (screenshot_folder(run.config.screenshots, environment, folder, sizeof folder) < 0) {
    std::fprintf(stderr, "Screenshot not saved: set ZOLT_SCREENSHOTS or HOME\n");
    return;
  }
  if (screenshot_save(folder, display_video_memory(), display_palette(), path, sizeof path) < 0) {
    std::fprintf(stderr, "Screenshot not saved in %s: %s\n", folder, std::strerror(errno));
    return;
  }
  std::printf("Screenshot saved: %s\n", path);
  // Standard output to a pipe is buffered; the flush lets a reader see the path at once.
  std::fflush(stdout);
}

void toggle_recording() {
  gif_capture_toggle(clock_now_ns());
}

// Unforced, so a window change still within its rest time stays waiting for a later call.
void settings_due() {
  settings_flush(false);
}

// The settings flush is forced because no later events_read would write a change that is still
// resting. The log is closed before the reset, which drops its pointer.
void run_ending() {
  gif_capture_end_run(clock_now_ns());
  settings_flush(true);
  if (run.framelog) std::fclose(run.framelog);
  run = Run{};
}

const PlatformHooks HOOKS{
    .picture_shown = picture_shown,
    .screenshot = screenshot,
    .toggle_recording = toggle_recording,
    .fullscreen_changed = settings_set_fullscreen,
    .mouse_capture_changed = settings_set_mouse_capture,
    .window_resized = settings_set_window_size,
    .window_moved = settings_set_window_position,
    .events_read = settings_due,
    .run_ending = run_ending,
};

}  // namespace

int desktop_init() {
  DesktopConfig config;
  char message[512];
  if (desktop_env_parse(&config, environment, message, sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
    return -1;
  }
  return desktop_start(config);
}

// The order matters: the frame log is opened before the hooks go in, so a failure only has the
// platform to undo, and run is filled before a hook can read it.
int desktop_start(const DesktopConfig& config) {
  if (platform_start(config) != 0) return -1;
  if (config.framelog && open_framelog(config.framelog) < 0) {
    platform_shutdown();
    return -1;
  }
  run.config = config;
  run.capturing = config.capture != nullptr && !is_gif_path(config.capture);
  run.note[0] = '\0';
  platform_set_hooks(HOOKS);
  gif_capture_start_run(config);
  return 0;
}

// Longer text is cut to fit the buffer, and null clears the note.
void desktop_set_frame_note(const char* text) {
  std::snprintf(run.note, sizeof run.note, "%s", text ? text : "");
}

bool desktop_frame_log_open() {
  return run.framelog != nullptr;
}

int desktop_threads() {
  return run.config.threads;
}

int desktop_up() {
  return run.config.up;
}
