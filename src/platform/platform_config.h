#pragma once
// How the machine is set up for a run: which backend shows the picture and how, the
// window's size and place, pacing, the mouse, scripted input and the frame limit. The
// layer above gathers these (from a settings file, the environment and the command line);
// the platform only uses them.

#include <cstdint>

enum class VideoBackend : uint8_t { SDL, HEADLESS };
enum class ScaleFilter : uint8_t { SHARP, NEAREST, LINEAR };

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
  bool frame_limit = false;    // a frame limit was given
  uint32_t frames = 0;         // frames to run when frame_limit
  // A file of scripted input, or null. Its owner keeps the text for the whole run.
  const char* input = nullptr;
};
