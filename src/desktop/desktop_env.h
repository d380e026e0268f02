#pragma once
// The run's settings, each with its environment variable and its command-line option, read
// and checked in one place: the machine's (platform/platform_config.h) and the desktop's
// own. A value that does not fit gets one message line naming the variable (or the option)
// and what it takes. The settings file, the environment and the command line are laid over
// one another in that order.

#include <cstddef>
#include <cstdint>

#include "platform/platform_config.h"

// Recorded GIFs: the picture's own square pixels (320x200 per scale step), or the 4:3 shape
// the window shows (320x240 per scale step, each pixel 1.2 times as tall as wide).
enum class GifAspect : uint8_t { SQUARE, TALL };

// The machine's settings, and what the desktop adds around it.
struct DesktopConfig : PlatformConfig {
  uint32_t capture_every = 1;
  int threads = 0;  // threads that draw each frame; 0 = the renderer's default
  // The axis that points up in a model of another format than GEO and GEM: 0 as the file
  // says (else +Y), 1 to 6 for +X, -X, +Y, -Y, +Z and -Z.
  int up = 0;
  int gif_scale = 2;
  GifAspect gif_aspect = GifAspect::SQUARE;
  // The texts point into the environment, the command line or the settings file; their
  // owners keep them for the whole run.
  const char* screenshots = nullptr;
  const char* capture = nullptr;  // a PNG pattern, or one animated GIF (a name ending in .gif)
  const char* framelog = nullptr;
};

// Reads the variables through lookup (getenv in the program) over what config already
// holds. Empty values count as unset. Returns 0, or -1 with one line (no newline) in
// message; config is unchanged then.
int desktop_env_parse(DesktopConfig* config, const char* (*lookup)(const char* name), char* message,
                      size_t message_size);
// Sets the setting of a command-line option ("--scale") from its value, with the checks of
// its variable. Returns 0; -1 for a bad value (message names the option and what it takes)
// or an option that is not one of these (message left empty).
int desktop_option_apply(DesktopConfig* config, const char* option, const char* value,
                         char* message, size_t message_size);
// The same for the setting of an environment variable ("ZOLT_SCALE"), with label naming
// where the value came from in the message (a line of the settings file).
int desktop_setting_apply(DesktopConfig* config, const char* variable, const char* label,
                          const char* value, char* message, size_t message_size);
// True for a name ending in .gif (in any case): a capture name that asks for one animated
// GIF instead of numbered PNG files.
bool is_gif_path(const char* name);
