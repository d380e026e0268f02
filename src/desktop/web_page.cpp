// What the desktop does around the run that the page does its own way: the page keeps its
// settings in local storage (so nothing here is written back), saves screenshots as downloads
// of its canvas, records no GIFs and takes no capture pattern, so the run's calls into them
// have nothing to do in the page's build.
#include <cerrno>

#include "desktop/gif_capture.h"
#include "desktop/png_write.h"
#include "desktop/screenshot.h"
#include "desktop/settings.h"

void settings_set_fullscreen(bool) {}
void settings_set_window_size(int, int) {}
void settings_set_window_position(int, int) {}
void settings_set_mouse_capture(bool) {}
void settings_flush(bool) {}

void gif_capture_start_run(const DesktopConfig&) {}
void gif_capture_frame(const uint8_t*, const uint8_t*, bool, uint64_t) {}
void gif_capture_toggle(uint64_t) {}
void gif_capture_end_run(uint64_t) {}

int screenshot_folder(const char*, const char* (*)(const char*), char*, size_t) {
  return -1;
}
int screenshot_save(const char*, const uint8_t*, const uint8_t*, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int png_write_indexed(const char*, int, int, const uint8_t*, int, const uint8_t*, int, int, int) {
  errno = ENOTSUP;
  return -1;
}
