// The page's entry point. The page hands over its query keys as "key=value" arguments
// (?fps=70&frames=300 gives "fps=70" "frames=300") and the settings it keeps in local
// storage as variables (ZOLT_FPS, ZOLT_FILTER). They are checked as the desktop checks its
// command line and settings file, with the same words: a stored setting that does not fit
// gets one line and its default, a query key that does not fit ends the run before the
// canvas opens with one line and status 2. Then start-up, the frame loop and the exit
// routine, as on the desktop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/timedemo.h"
#include "desktop/desktop_env.h"
#include "desktop/run.h"
#include "platform/web/web.h"

namespace {

constexpr int EXIT_USAGE = 2;
// The file, in the run folder, that the page shows in its frame log box when the run ends
// (?framelog=1).
constexpr char FRAMELOG_FILE[] = "framelog.txt";

// The settings the page keeps: their variables, as the settings file's keys are on the
// desktop.
constexpr const char* STORED_SETTINGS[] = {"ZOLT_FPS", "ZOLT_FILTER"};

// A query key with a value, and the variable whose checks and words it takes.
struct ValueKey {
  const char* key;
  const char* variable;
};
// (A page cannot start fullscreen or with the mouse captured: a browser needs a user's gesture.)
constexpr ValueKey VALUE_KEYS[] = {
    {"fps", "ZOLT_FPS"},     {"frames", "ZOLT_FRAMES"}, {"filter", "ZOLT_FILTER"},
    {"input", "ZOLT_INPUT"}, {"up", "ZOLT_UP"},
};
// Query keys that are switches: 1 turns them on, 0 leaves them off.
constexpr const char* SWITCH_KEYS[] = {"framelog", "nodemo", "nomouse", "record", "timedemo"};

Options options;
DesktopConfig config;

void apply_stored_settings() {
  char label[64], message[512];
  for (const char* variable : STORED_SETTINGS) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::snprintf(label, sizeof label, "local storage %s", variable);
    if (desktop_setting_apply(&config, variable, label, value, message, sizeof message) < 0) {
      std::fprintf(stderr, "%s; the default is used\n", message);
    }
  }
}

// A switch: false (with one line) for a value other than 0 or 1.
bool apply_switch(const char* key, const char* value, char* message, size_t size) {
  if (std::strcmp(value, "0") && std::strcmp(value, "1")) {
    std::snprintf(message, size, "?%s: expected 0 or 1, got \"%s\"", key, value);
    return false;
  }
  if (value[0] == '0') return true;
  if (!std::strcmp(key, "framelog")) config.framelog = FRAMELOG_FILE;
  if (!std::strcmp(key, "nodemo")) options.demo = false;
  if (!std::strcmp(key, "nomouse")) config.mouse = false;
  if (!std::strcmp(key, "record")) options.record = true;
  if (!std::strcmp(key, "timedemo")) options.timedemo = const_cast<char*>(DEMO_FILE);
  return true;
}

bool apply_query_key(const char* argument, char* message, size_t size) {
  char key[32];
  const char* equals = std::strchr(argument, '=');
  const size_t length = equals ? static_cast<size_t>(equals - argument) : std::strlen(argument);
  std::snprintf(key, sizeof key, "%.*s", static_cast<int>(length), argument);
  const char* value = equals ? equals + 1 : "1";
  char label[64];
  std::snprintf(label, sizeof label, "?%s", key);
  if (!std::strcmp(key, "video")) {  // the virtual clock of headless runs, on the canvas
    if (std::strcmp(value, "headless") && std::strcmp(value, "sdl")) {
      std::snprintf(message, size, "?video: expected sdl or headless, got \"%s\"", value);
      return false;
    }
    web_use_virtual_clock(value[0] == 'h');
    return true;
  }
  for (const ValueKey& k : VALUE_KEYS) {
    if (std::strcmp(k.key, key)) continue;
    return desktop_setting_apply(&config, k.variable, label, value, message, size) == 0;
  }
  for (const char* k : SWITCH_KEYS) {
    if (!std::strcmp(k, key)) return apply_switch(key, value, message, size);
  }
  std::snprintf(message, size, "?%s: not an option of the page", key);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  apply_stored_settings();
  char message[512];
  for (int i = 1; i < argc; ++i) {
    if (!apply_query_key(argv[i], message, sizeof message)) {
      std::fprintf(stderr, "%s\n", message);
      return EXIT_USAGE;
    }
  }
  if (options.timedemo && options.record) {
    std::fprintf(stderr, "?timedemo: cannot be used with ?record\n");
    return EXIT_USAGE;
  }
  // The timed demo never waits, as on the desktop.
  if (options.timedemo) config.fps = 0;
  if (desktop_start(config) != 0) return 1;
  app_start(options);
  run_frame_loop();
  if (loop_state.play_once) timedemo_exit(loop_state.played_through);
  fatal_exit("");
}
