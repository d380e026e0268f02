// The viewer's entry point: the command line, the settings file, the environment and the
// platform's start-up checks, then start-up, the frame loop and the exit routine.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "app/timedemo.h"
#include "desktop/desktop_env.h"
#include "desktop/run.h"
#include "desktop/settings.h"

namespace {

constexpr int EXIT_ENVIRONMENT = 1;  // a bad variable or no display, as before options
constexpr int EXIT_USAGE = 2;        // a bad command line, and a timed demo that cannot play

Options options;

const char* environment(const char* name) {
  return std::getenv(name);
}

// The settings file, then the environment, then the command line: each wins over the one
// before. A settings file that cannot be read gets its one line and its defaults.
int gather_settings(DesktopConfig* config) {
  char message[1024];
  char path[4096];
  const char* file = options.config;
  if (!file && settings_default_path(environment, path, sizeof path) == 0) file = path;
  if (file && settings_load(file, config, message, sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
  }
  if (desktop_env_parse(config, environment, message, sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
    return -1;
  }
  options_apply(options, config);
  // The timed demo never waits; headless, its virtual clock still steps by the frame time.
  if (options.timedemo && config->video == VideoBackend::SDL) config->fps = 0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  char message[1024];
  const int parsed = options_parse(argc, argv, &options, message, sizeof message);
  if (parsed == OPTIONS_DONE) return 0;
  if (parsed == OPTIONS_BAD) {
    std::fprintf(stderr, "%s\n", message);
    return EXIT_USAGE;
  }
  if (options_environment(&options, environment, message, sizeof message) < 0) {
    std::fprintf(stderr, "%s\n", message);
    return EXIT_ENVIRONMENT;
  }
  DesktopConfig config;
  if (gather_settings(&config) < 0 || desktop_start(config) != 0) return EXIT_ENVIRONMENT;
  app_start(options);
  run_frame_loop();
  if (loop_state.play_once) timedemo_exit(loop_state.played_through);
  fatal_exit("");
}
