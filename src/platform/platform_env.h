#pragma once
// The platform layer's settings, each with its environment variable and its command-line
// option, read and checked in one place. A value that does not fit gets one message line
// naming the variable (or the option) and what it takes. The settings file, the
// environment and the command line are laid over one another in that order.

#include <cstddef>
#include <cstdint>

enum class VideoBackend : uint8_t { SDL, HEADLESS };
enum class ScaleFilter : uint8_t { SHARP, NEAREST, LINEAR };
// Recorded GIFs: the picture's own square pixels (320x200 per scale step), or the 4:3 shape
// the window shows (320x240 per scale step, each pixel 1.2 times as tall as wide).
enum class GifAspect : uint8_t { SQUARE, TALL };

struct PlatformConfig {
  VideoBackend video = VideoBackend::SDL;
  int scale = 3;  // window 320N x 240N
  ScaleFilter filter = ScaleFilter::SHARP;
  bool fullscreen = false;
  int window_width = 0;  // a window size the user left last time; 0: from the scale
  int window_height = 0;
  bool window_placed = false;  // window_x and window_y hold where the user left the window
  int window_x = 0;
  int window_y = 0;
  bool mouse_capture = false;  // start with the mouse captured (Ctrl+F10)
  int fps = 70;                // 0 = unpaced
  bool mouse = true;           // false: no mouse driver answers
  bool frame_limit = false;    // ZOLT_FRAMES given
  uint32_t frames = 0;         // frames to run when frame_limit
  uint32_t capture_every = 1;
  int threads = 0;  // threads that draw each frame; 0 = the renderer's default
  int gif_scale = 2;
  GifAspect gif_aspect = GifAspect::SQUARE;
  // The texts point into the environment, the command line or the settings file; their
  // owners keep them for the whole run.
  const char* screenshots = nullptr;
  const char* input = nullptr;
  const char* capture = nullptr;  // a PNG pattern, or one animated GIF (a name ending in .gif)
  const char* framelog = nullptr;
};

// Reads the variables through lookup (getenv in the program) over what config already
// holds. Empty values count as unset. Returns 0, or -1 with one line (no newline) in
// message; config is unchanged then.
int platform_env_parse(PlatformConfig* config, const char* (*lookup)(const char* name),
                       char* message, size_t message_size);
// Sets the setting of a command-line option ("--scale") from its value, with the checks of
// its variable. Returns 0; -1 for a bad value (message names the option and what it takes)
// or an option that is not the platform's (message left empty).
int platform_option_apply(PlatformConfig* config, const char* option, const char* value,
                          char* message, size_t message_size);
// The same for the setting of an environment variable ("ZOLT_SCALE"), with label naming
// where the value came from in the message (a line of the settings file).
int platform_setting_apply(PlatformConfig* config, const char* variable, const char* label,
                           const char* value, char* message, size_t message_size);
// True for a name ending in .gif (in any case): a capture name that asks for one animated
// GIF instead of numbered PNG files.
bool is_gif_path(const char* name);
