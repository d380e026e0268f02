#pragma once
// The environment variables of the platform layer, read and checked in one place.
// A value that does not fit gets one message line naming the variable and what it takes.

#include <cstddef>
#include <cstdint>

enum class VideoBackend : uint8_t { SDL, HEADLESS };
enum class ScaleFilter : uint8_t { SHARP, NEAREST, LINEAR };

struct PlatformConfig {
  VideoBackend video = VideoBackend::SDL;
  int scale = 3;  // window 320N x 240N
  ScaleFilter filter = ScaleFilter::SHARP;
  int fps = 70;              // 0 = unpaced
  bool mouse = true;         // false: no mouse driver answers
  bool frame_limit = false;  // ZOLT_FRAMES given
  uint32_t frames = 0;       // frames to run when frame_limit
  uint32_t capture_every = 1;
  int threads = 0;                    // threads that draw each frame; 0 = the renderer's default
  const char* screenshots = nullptr;  // the texts below point into the environment
  const char* input = nullptr;
  const char* capture = nullptr;
  const char* framelog = nullptr;
};

// Reads the variables through lookup (getenv in the program). Empty values count as unset.
// Returns 0, or -1 with one line (no newline) in message.
int platform_env_parse(PlatformConfig* config, const char* (*lookup)(const char* name),
                       char* message, size_t message_size);
