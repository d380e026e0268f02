// The run: start-up from the environment, frame counting, scripted input, the frame
// log, frame capture, the frame limit and screenshots.
#include "platform/session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/display.h"
#include "platform/gif_capture.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/png_write.h"
#include "platform/screenshot.h"
#include "platform/script.h"
#include "platform/settings.h"

namespace {

constexpr size_t NOTE_SIZE = 512;
constexpr size_t PATH_SIZE = 4096;

struct Session {
  PlatformConfig config;
  const Backend* backend = backend_headless();
  bool initialized = false;
  InputScript script;
  FILE* framelog = nullptr;
  bool capturing = false;
  uint32_t next_frame = 0;
  uint32_t frame = 0;  // the frame in progress
  char note[NOTE_SIZE] = "";
  bool in_box = false;     // between platform_message_box_begin and _end
  bool box_shown = false;  // the box was presented and is not recorded yet
};

constexpr char BOX_NOTE[] = "message box";
constexpr char BOX_SUFFIX[] = "-box";

Session session;

const char* environment(const char* name) {
  return std::getenv(name);
}

void apply_script(uint32_t frame) {
  InputScript& s = session.script;
  for (; s.next < s.count && s.events[s.next].frame <= frame; ++s.next) {
    const ScriptEvent& e = s.events[s.next];
    if (e.kind == ScriptKind::MOUSE)
      input_set_mouse(e.buttons, e.x, e.y);
    else if (e.kind == ScriptKind::DROP)
      input_feed_drop(e.path);
    else
      input_feed_key(e.code);
  }
}

// Resets every portable part for a run with the given settings and backend.
void start_run(const PlatformConfig& config, const Backend* backend, bool keep_rate) {
  display_reset();
  session.config = config;
  session.backend = backend;
  session.capturing = config.capture != nullptr && !is_gif_path(config.capture);
  session.next_frame = 0;
  session.frame = 0;
  session.note[0] = '\0';
  session.in_box = session.box_shown = false;
  input_reset(config, config.input != nullptr);
  if (backend == backend_headless()) headless_configure(config.fps);
  clock_restart(keep_rate);
  gif_capture_start_run(config);
}

int open_framelog(const char* path) {
  session.framelog = std::fopen(path, "w");
  if (session.framelog) return 0;
  std::fprintf(stderr, "ZOLT_FRAMELOG: cannot write %s: %s\n", path, std::strerror(errno));
  return -1;
}

void capture_frame(bool due, const char* suffix) {
  const PlatformConfig& c = session.config;
  if (!session.capturing || !due) return;
  char path[PATH_SIZE];
  int r = capture_pattern_format(c.capture, session.frame, path, sizeof path);
  if (r == 0 && *suffix) r = capture_name_add_suffix(path, sizeof path, suffix);
  if (r == 0) {
    r = png_write_indexed(path, SCREEN_WIDTH, SCREEN_HEIGHT, display_video_memory(), SCREEN_WIDTH,
                          display_palette(), 6, 1, 1);
  }
  if (r != 0) {  // said once; the run goes on without captures
    std::fprintf(stderr, "ZOLT_CAPTURE: cannot write frame %u to %s: %s\n",
                 static_cast<unsigned>(session.frame), r == -1 ? path : c.capture,
                 r == -1 ? std::strerror(errno) : "write error");
    session.capturing = false;
  }
}

}  // namespace

const Backend* backend_current() {
  return session.backend;
}
const PlatformConfig& session_config() {
  return session.config;
}
bool platform_frame_log_open() {
  return session.framelog != nullptr;
}

bool platform_headless() {
  return session.backend == backend_headless();
}

int platform_threads() {
  return session.config.threads;
}

int platform_init() {
  PlatformConfig config;
  char message[512];
  if (platform_env_parse(&config, environment, message, sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
    return -1;
  }
  return platform_start(config);
}

int platform_start(const PlatformConfig& config) {
  platform_shutdown();
  char message[512];
  InputScript script;
  if (config.input && script_load(&script, config.input, message, sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
    return -1;
  }
  const Backend* backend =
      config.video == VideoBackend::HEADLESS ? backend_headless() : backend_display();
  if (backend->init(config) < 0) {
    script_free(&script);
    return -1;
  }
  if (config.framelog && open_framelog(config.framelog) < 0) {
    backend->shutdown();
    script_free(&script);
    return -1;
  }
  start_run(config, backend, true);
  session.script = script;
  session.initialized = true;
  return 0;
}

void platform_shutdown() {
  if (!session.initialized) return;
  gif_capture_end_run(session.backend->now_ns());
  settings_flush(true);
  display_reset();  // closes the window
  session.backend->shutdown();
  if (session.framelog) std::fclose(session.framelog);
  session.framelog = nullptr;
  script_free(&session.script);
  session.initialized = false;
  start_run(PlatformConfig{}, backend_headless(), true);
}

uint32_t platform_frame_begin() {
  session.frame = session.next_frame++;
  session.backend->pump();
  apply_script(session.frame);
  input_frame_begin();
  const PlatformConfig& c = session.config;
  if (c.frame_limit && session.frame == c.frames) input_push_front(KEY_ESCAPE);
  return session.frame;
}

void platform_set_frame_note(const char* text) {
  std::snprintf(session.note, sizeof session.note, "%s", text ? text : "");
}

// The frame log line and the capture of what the screen shows now.
void record_screen(const char* note, const char* suffix) {
  if (session.framelog) {
    char line[NOTE_SIZE + 64];
    int n = framelog_format(line, sizeof line, session.frame, display_video_memory(),
                            display_palette(), note);
    if (n > 0) std::fwrite(line, 1, static_cast<size_t>(n), session.framelog);
    std::fflush(session.framelog);
  }
  const bool due = session.frame % session.config.capture_every == 0;
  capture_frame(due, suffix);
  gif_capture_frame(display_video_memory(), display_palette(), due, session.backend->now_ns());
}

void session_frame_presented() {
  if (session.in_box)
    session.box_shown = true;
  else
    record_screen(session.note, "");
}

void session_retrace_waited() {
  if (!session.box_shown) return;
  session.box_shown = false;
  record_screen(BOX_NOTE, BOX_SUFFIX);
}

void platform_message_box_begin() {
  session.in_box = true;
  session.box_shown = false;
}

void platform_message_box_end() {
  session_retrace_waited();
  session.in_box = false;
}

void session_screenshot() {
  char folder[PATH_SIZE];
  char path[PATH_SIZE];
  if (screenshot_folder(session.config.screenshots, environment, folder, sizeof folder) < 0) {
    std::fprintf(stderr, "Screenshot not saved: set ZOLT_SCREENSHOTS or HOME\n");
    return;
  }
  if (screenshot_save(folder, display_video_memory(), display_palette(), path, sizeof path) < 0) {
    std::fprintf(stderr, "Screenshot not saved in %s: %s\n", folder, std::strerror(errno));
    return;
  }
  std::printf("Screenshot saved: %s\n", path);
  std::fflush(stdout);
}

void headless_reset() {
  platform_shutdown();
  start_run(PlatformConfig{}, backend_headless(), false);
}
