#pragma once
// The two GIF recordings a run can make: Ctrl+Alt+F5 (or Shift+F12) in the window starts and stops
// one into the screenshot folder (zolt_NNNN.gif), and a capture name ending in .gif writes every
// captured frame into that one file instead of numbered PNGs.

#include <cstdint>

struct DesktopConfig;

// Opens the capture GIF of a run when its capture name asks for one.
void gif_capture_start_run(const DesktopConfig& config);
// A frame was presented: the window's recording takes it, and so does the capture GIF when
// captured says so. Stops a recording whose file can no longer be written.
void gif_capture_frame(const uint8_t* pixels, const uint8_t* palette6, bool captured,
                       uint64_t now_ns);
// Ctrl+Alt+F5 or Shift+F12: starts recording the window, or stops and saves the recording.
void gif_capture_toggle(uint64_t now_ns);
// True while the window is being recorded (the window title says so).
bool gif_capture_recording();
// Ends both recordings at the end of the run.
void gif_capture_end_run(uint64_t now_ns);
