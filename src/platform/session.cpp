// The run: start-up, frame counting, scripted input, the frame limit, and the pictures
// shown, reported to the hooks.
#include "platform/session.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/script.h"

namespace {

// Holds the state of the one current run and drives the backend, the script and the hooks from it.
// A start ends the run still open, then loads the script and initialises the backend before it
// replaces this state, so a failed start leaves no run open. Each frame begin numbers the frame
// and feeds its input, and later presents and retrace waits are reported under that number.
// Shutdown puts the headless backend back, so the backend pointer stays usable between runs.
struct Session {
  PlatformConfig config;
  const Backend* backend = backend_headless();
  bool initialized = false;
  PlatformHooks hooks;
  InputScript script;
  uint32_t next_frame = 0;
  uint32_t frame = 0;      // the frame in progress
  bool in_box = false;     // between platform_message_box_begin and _end
  bool box_shown = false;  // the box was presented and is not reported yet
};

Session session;

void apply_script(uint32_t frame) {
  InputScript& s = session.script;
  // The position is kept between calls, so an event is fed once. With events at frames 0, 2 and 2,
  // frame 0 feeds the first, frame 1 none and frame 2 both others.
  for (; s.next < s.count && s.events[s.next].frame <= frame; ++s.next) {
    const ScriptEvent& e = s.events[s.next];
    if (e.kind == ScriptKind::MOUSE)
      input_set_mouse(e.buttons, e.x, e.y);
    else if (e.kind == ScriptKind::DROP)
      input_feed_drop(e.path);
    else if (e.kind == ScriptKind::WHEEL)
      input_set_wheel(e.notches);
    else
      input_feed_key(e.code);
  }
}

// Resets every portable part for a run with the given settings and backend.
void start_run(const PlatformConfig& config, const Backend* backend, bool keep_rate) {
  display_reset();
  session.config = config;
  session.backend = backend;
  session.next_frame = 0;
  session.frame = 0;
  session.in_box = session.box_shown = false;
  session.hooks = PlatformHooks{};  // the layer above installs its own for the run
  input_reset(config, config.input != nullptr);
  if (backend == backend_headless()) headless_configure(config.fps);
  clock_restart(keep_rate);
}

void report_picture(bool message_box) {
  if (session.hooks.picture_shown) session.hooks.picture_shown(session.frame, message_box);
}

}  // namespace

const Backend* backend_current() {
  return session.backend;
}

bool platform_headless() {
  return session.backend == backend_headless();
}

bool platform_virtual_clock() {
  return platform_headless() ||
         (session.backend->virtual_clock && session.backend->virtual_clock());
}

// A successful platform_start clears the hooks, so they must be installed after it.
void platform_set_hooks(const PlatformHooks& hooks) {
  session.hooks = hooks;
}

const PlatformHooks& platform_hooks() {
  return session.hooks;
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
    // The session does not own the script yet, so platform_shutdown would not free it.
    script_free(&script);
    return -1;
  }
  start_run(config, backend, true);
  // Must follow start_run; from here platform_shutdown frees the script.
  session.script = script;
  session.initialized = true;
  return 0;
}

void platform_shutdown() {
  if (!session.initialized) return;
  if (session.hooks.run_ending) session.hooks.run_ending();
  display_reset();  // closes the window
  session.backend->shutdown();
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
  // With frames at 3, frames 0, 1 and 2 run and Escape is queued as frame 3 begins; the equality
  // test queues it once.
  if (c.frame_limit && session.frame == c.frames) input_push_front(KEY_ESCAPE);
  return session.frame;
}

void session_frame_presented() {
  if (session.in_box)
    session.box_shown = true;
  else
    report_picture(false);
}

void session_retrace_waited() {
  if (!session.box_shown) return;
  session.box_shown = false;
  report_picture(true);
}

void platform_message_box_begin() {
  session.in_box = true;
  session.box_shown = false;
}

// Reports a box that was presented but met no retrace wait; after such a wait the flag is clear
// and nothing is reported twice.
void platform_message_box_end() {
  session_retrace_waited();
  session.in_box = false;
}

void headless_reset() {
  platform_shutdown();
  // Needed even after the shutdown, which returns early when no run is open.
  start_run(PlatformConfig{}, backend_headless(), false);
}
