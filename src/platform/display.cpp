// The display front end: picture memory, palette, video mode and retrace, over the backend.
#include "platform/display.h"

#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/vga_palette.h"

namespace {
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr uint8_t RETRACE_STATUS = 0x08;  // input status bit 3: vertical retrace in progress

uint8_t video_memory[SCREEN_BYTES];
uint8_t* screen_rows[SCREEN_HEIGHT];
uint8_t palette[768];
uint32_t palette_version = 0;
uint8_t video_mode = VIDEO_MODE_TEXT;
char title_subject[512] = "";
char title_activity[128] = "";

// A text cut to fit, never inside a UTF-8 character (the title is UTF-8).
void set_title_part(char* part, size_t size, const char* text) {
  std::snprintf(part, size, "%s", text ? text : "");
  size_t kept = std::strlen(part);
  if (text && text[kept] != '\0') {  // cut: not inside the character that did not fit
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
    part[kept] = '\0';
  }
  backend_current()->retitle();
}
}  // namespace

Bitmap screen{SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, video_memory, screen_rows};

const uint8_t* display_video_memory() {
  return video_memory;
}
const uint8_t* display_palette() {
  return palette;
}
uint32_t display_palette_version() {
  return palette_version;
}
bool display_is_open() {
  return video_mode == VIDEO_MODE_320X200;
}

void display_reset() {
  if (display_is_open()) backend_current()->close_display();
  video_mode = VIDEO_MODE_TEXT;
  std::memset(video_memory, 0, sizeof video_memory);
  std::memset(palette, 0, sizeof palette);
  std::memset(screen_rows, 0, sizeof screen_rows);
  screen.flags = 0;
  ++palette_version;
  title_subject[0] = title_activity[0] = '\0';
}

uint8_t set_video_mode(uint8_t mode) {
  uint8_t previous = video_mode;
  screen.flags &= static_cast<uint8_t>(~BITMAP_PLANAR);
  if (mode == VIDEO_MODE_320X200) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y) screen_rows[y] = video_memory + SCREEN_WIDTH * y;
    // The BIOS loads the mode's own palette; the program's colours come after.
    vga_default_palette(palette);
    ++palette_version;
  }
  bool was_open = display_is_open();
  video_mode = mode;
  if (mode == VIDEO_MODE_320X200 && !was_open) backend_current()->open_display();
  if (mode != VIDEO_MODE_320X200 && was_open) backend_current()->close_display();
  return previous;
}

void present_frame(const Bitmap& bitmap) {
  if (!bitmap.pixels) return;
  std::memcpy(video_memory, bitmap.pixels, SCREEN_BYTES);
  session_frame_presented();
  const Backend* backend = backend_current();
  if (display_is_open()) backend->present();
  backend->frame_done();
}

uint8_t wait_vertical_retrace() {
  backend_current()->retrace_wait();
  session_retrace_waited();
  return RETRACE_STATUS;
}

// The DAC keeps six bits per component; entries past 255 are never written (the count
// is cut so that first + count stays within the 256 entries).
void palette_write(const uint8_t* rgb, int first, int count) {
  int start = first & 0xFF;
  if (count > 256 - start) count = 256 - start;
  if (count <= 0 || !rgb) return;
  for (int i = 0; i < 3 * count; ++i) palette[3 * start + i] = rgb[i] & 63;
  ++palette_version;
}

void palette_set_entry(int entry, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* p = palette + 3 * (entry & 0xFF);
  p[0] = red & 63;
  p[1] = green & 63;
  p[2] = blue & 63;
  ++palette_version;
}

void display_set_title_subject(const char* text) {
  set_title_part(title_subject, sizeof title_subject, text);
}

void display_set_title_activity(const char* text) {
  set_title_part(title_activity, sizeof title_activity, text);
}

void display_window_title(char* out, size_t size, bool mouse_captured) {
  const char* captured = mouse_captured ? " - mouse captured (Ctrl+F10 releases)" : "";
  std::snprintf(out, size, "ZOLT%s%s%s%s%s", *title_subject ? " - " : "", title_subject,
                *title_activity ? " - " : "", title_activity, captured);
}
