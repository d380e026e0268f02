#pragma once
// The desktop's part of a run, around the platform's: it starts the machine with its
// settings and installs the platform's hooks, which write the frame log (ZOLT_FRAMELOG),
// the captured frames (ZOLT_CAPTURE, ZOLT_CAPTURE_EVERY) and the GIF recordings, save the
// screenshots, and keep the settings file up to date with the window's changes. The run
// ends with platform_shutdown, which ends the desktop's part too.

struct DesktopConfig;

// Reads the environment, then starts the run as desktop_start does. Returns 0, or -1 after
// printing one line that names the problem (an invalid variable value with what it accepts,
// a script or a frame log that cannot be used, or no display for the sdl backend).
int desktop_init();
// The same with settings already gathered (the settings file, the environment and the
// command line laid over one another).
int desktop_start(const DesktopConfig& config);

// Text that the frame log appends to the lines of the frames presented from now on (the
// view state), until it is set again.
void desktop_set_frame_note(const char* text);
// True when the frame log is being written, so callers can skip composing notes otherwise.
bool desktop_frame_log_open();
// The threads the renderer may draw with (ZOLT_THREADS, --threads; 0: the default).
int desktop_threads();
// The up axis of models of other formats (ZOLT_UP, --up, [import] up; see DesktopConfig::up).
int desktop_up();
