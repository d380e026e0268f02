// What the desktop adds around the DOS machine and the page does its own way: the page keeps
// its settings in local storage, saves screenshots as downloads of the canvas, and records
// no GIFs, so the shared session's calls into them have nothing to do here.
#include <cerrno>

#include "platform/gif_capture.h"
#include "platform/png_write.h"
#include "platform/screenshot.h"
#include "platform/settings.h"

void settings_flush(bool) {}

void gif_capture_start_run(const PlatformConfig&) {}
void gif_capture_end_run(uint64_t) {}
void gif_capture_frame(const uint8_t*, const uint8_t*, bool, uint64_t) {}

int screenshot_folder(const char*, const char* (*)(const char*), char*, size_t) {
  return -1;
}
int screenshot_save(const char*, const uint8_t*, const uint8_t*, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

// The page takes no capture pattern, so no frame is ever written as a file.
int png_write_indexed(const char*, int, int, const uint8_t*, int, const uint8_t*, int, int, int) {
  errno = ENOTSUP;
  return -1;
}
