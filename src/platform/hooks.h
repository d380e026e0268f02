#pragma once
// What the platform tells the layer above it: the pictures it shows, the requests made
// with the keys the window keeps for itself, and the changes the user makes to the window.
// The platform does nothing with them itself; a hook left null is not called.

#include <cstdint>

struct PlatformHooks {
  // A picture was shown in frame `frame`: a present, or (message_box) a message box as it
  // looks while it waits, once.
  void (*picture_shown)(uint32_t frame, bool message_box) = nullptr;
  void (*screenshot)() = nullptr;        // F12 or Ctrl+F5
  void (*toggle_recording)() = nullptr;  // Ctrl+Alt+F5 or Shift+F12
  void (*fullscreen_changed)(bool on) = nullptr;
  void (*mouse_capture_changed)(bool on) = nullptr;
  void (*window_resized)(int width, int height) = nullptr;
  void (*window_moved)(int x, int y) = nullptr;
  void (*events_read)() = nullptr;  // the window's events were read: a time for delayed work
  void (*run_ending)() = nullptr;   // platform_shutdown, while the clock still runs
};

// Installs the hooks of the run started last (a copy is kept); platform_shutdown removes
// them.
void platform_set_hooks(const PlatformHooks& hooks);
// The hooks installed, for the backends.
const PlatformHooks& platform_hooks();
