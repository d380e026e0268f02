#pragma once
// The settings file, zolt.conf: what a user set last time (scale, filter, fullscreen, the
// window's size and place, pacing, the screenshot folder, mouse capture), read at start
// and written back when the user changes one of them in the window. Writing keeps the
// user's comments, order and unknown keys and replaces only the values that changed, by
// writing a new file beside the old one and renaming it over it. A file that could not be
// read whole is never written in that run.
//
//   [display]  scale = 3, filter = sharp, fullscreen = false, fps = 70
//   [window]   width = 960, height = 720, x = 40, y = 30
//   [mouse]    capture = false
//   [screenshots] folder = /home/me/Pictures/zolt

#include <cstddef>

struct DesktopConfig;

// $XDG_CONFIG_HOME/zolt/zolt.conf, else ~/.config/zolt/zolt.conf (lookup is getenv in the
// program). Returns 0, or -1 when neither variable names a folder.
int settings_default_path(const char* (*lookup)(const char* name), char* out, size_t size);
// Reads the file at path (none there is an empty file) and lays what it holds over config;
// the file is then the one written to. Returns 0, or -1 with one warning line (no newline)
// naming the file and line in message: the values that could be read are applied, the
// others keep their defaults, and the file is left alone.
int settings_load(const char* path, DesktopConfig* config, char* message, size_t size);

// The window's changes. Each is written when it differs from what the run started with
// or last wrote; size and place are written once they have rested for half a second.
void settings_set_fullscreen(bool on);
void settings_set_window_size(int width, int height);
void settings_set_window_position(int x, int y);
void settings_set_mouse_capture(bool on);
// Writes what is waiting when it is due (force: now). A failed write says so once on
// standard error and leaves the old file as it was.
void settings_flush(bool force);
// Forgets the file (nothing more is written) and what was read from it.
void settings_close();
