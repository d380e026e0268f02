// The web backend: the 320x200 picture drawn into the page's canvas through the palette,
// the page's events turned into the plain input calls of backend.h, and every wait a turn
// of the browser: the page suspends the program in web_sleep and resumes it when the wait
// is over, so the frame loop keeps its shape. Pacing is the desktop's: 70 frames a second
// by default, counted by deadlines.
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/pacer.h"
#include "platform/pc_keys.h"
#include "platform/pixel_convert.h"
#include "platform/view_fit.h"
#include "platform/web/web.h"

namespace {

constexpr int PICTURE_W = 320;
constexpr int PICTURE_H = 200;
constexpr int REFRESH_RATE = 70;
constexpr double TURN_MS = 12;  // unpaced, the browser gets a turn this often
constexpr size_t TITLE_BYTES = 1024;

struct WebState {
  PlatformConfig config;
  bool virtual_clock = false;
  bool open = false;
  uint32_t lut[256] = {};  // palette entry to RGBA, as the canvas keeps its pixels
  uint32_t lut_version = 0;
  bool lut_valid = false;
  uint32_t rgba[PICTURE_W * PICTURE_H] = {};
  bool drop_text = false;  // the next text event belongs to a Ctrl or Alt key
  bool captured = false;   // the mouse is captured (pointer lock)
  double rel_x = 0, rel_y = 0;
  double last_turn_ms = 0;
  Pacer frame_pacer;
  Pacer retrace_pacer;
};

WebState web;

const Backend* virtual_time() {
  return backend_headless();
}

int init(const PlatformConfig& config) {
  const bool virtual_clock = web.virtual_clock;
  web = WebState{};
  web.config = config;
  web.virtual_clock = virtual_clock;
  if (virtual_clock) headless_configure(config.fps);
  web.last_turn_ms = web_now_ms();
  return 0;
}

void open_display() {
  web.open = true;
  web_display(1, static_cast<int32_t>(web.config.filter));
}

void close_display() {
  web.open = false;
  web_display(0, static_cast<int32_t>(web.config.filter));
}

void shutdown() {
  if (web.open) close_display();
}

bool palette_changed() {
  return !web.lut_valid || web.lut_version != display_palette_version();
}

// The canvas keeps R, G, B, A in memory order: the XRGB lookup with red and blue swapped.
void upload_picture() {
  if (palette_changed()) {
    pixel_build_lut(display_palette(), web.lut);
    for (uint32_t& c : web.lut) c = (c & 0xFF00FF00u) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
    web.lut_version = display_palette_version();
    web.lut_valid = true;
  }
  pixel_convert(display_video_memory(), PICTURE_W, PICTURE_H, web.lut, web.rgba, PICTURE_W * 4);
  web_present(web.rgba);
}

// The portable key name and modifiers of a key event: the key's own code, unless it is one
// that arrives as typed text (then its text event follows, and is dropped with Ctrl or Alt).
void on_key(int key, unsigned modifiers) {
  web.drop_text = (modifiers & (PCKEY_CTRL | PCKEY_ALT)) != 0;
  const PcKeyCode code = pc_key_code(key, modifiers);
  if (!code.code) return;
  if (code.extended)
    input_feed_extended(code.code);
  else
    input_feed_key(code.code);
}

void on_text(int c) {
  if (web.drop_text) {
    web.drop_text = false;
    return;
  }
  if (c >= 32 && c < 127) input_feed_key(c);
}

// Movement under pointer lock, in driver units; the fractions are kept for the next event.
void on_motion(int dx, int dy, int w, int h) {
  const ViewRect v{0, 0, w > 0 ? w : 1, h > 0 ? h : 1};
  web.rel_x += dx * 640.0 / v.w;
  web.rel_y += dy * 200.0 / v.h;
  const int x = static_cast<int>(web.rel_x);
  const int y = static_cast<int>(web.rel_y);
  web.rel_x -= x;
  web.rel_y -= y;
  input_feed_pointer_relative(x, y);
}

void on_pointer(int px, int py, int w, int h) {
  int x, y;
  view_map_pointer(ViewRect{0, 0, w > 0 ? w : 1, h > 0 ? h : 1}, px, py, &x, &y);
  input_feed_pointer_absolute(x, y);
}

void retitle();

void pump() {
  WebEvent e;
  char text[INPUT_DROP_PATH_MAX];
  while (web_next_event(&e, text, sizeof text)) {
    switch (e.kind) {
      case WEB_EVENT_KEY:
        on_key(e.a, static_cast<unsigned>(e.b));
        break;
      case WEB_EVENT_TEXT:
        on_text(e.a);
        break;
      case WEB_EVENT_POINTER:
        on_pointer(e.a, e.b, e.c, e.d);
        break;
      case WEB_EVENT_MOTION:
        on_motion(e.a, e.b, e.c, e.d);
        break;
      case WEB_EVENT_BUTTONS:
        input_feed_buttons(static_cast<uint16_t>(e.a));
        break;
      case WEB_EVENT_DROP:
        input_feed_drop(text);
        break;
      case WEB_EVENT_BLUR:
        input_feed_buttons(0);
        break;
      case WEB_EVENT_QUIT:
        input_feed_key(KEY_ESCAPE);
        break;
      case WEB_EVENT_WHEEL:
        input_feed_wheel(e.a);
        break;
      case WEB_EVENT_CAPTURE:
        web.captured = e.a != 0;
        retitle();
        break;
      default:
        break;
    }
  }
}

void present() {
  if (!web.open) return;
  upload_picture();
  pump();
}

// Unpaced runs still give the browser a turn now and then, so the canvas shows and the
// page answers.
void take_turn_when_due() {
  const double now = web_now_ms();
  if (now - web.last_turn_ms < TURN_MS) return;
  web_sleep(0);
  web.last_turn_ms = web_now_ms();
}

void sleep_ns(uint64_t ns) {
  web_sleep(static_cast<double>(ns) / 1e6);
  web.last_turn_ms = web_now_ms();
}

void frame_done() {
  if (web.virtual_clock) {
    virtual_time()->frame_done();
    take_turn_when_due();
  } else if (web.config.fps > 0) {
    sleep_ns(pacer_step(&web.frame_pacer, backend_current()->now_ns(), web.config.fps));
  } else {
    take_turn_when_due();
  }
}

// A palette change shows by the next refresh, without a present, as on a VGA.
void retrace_wait() {
  pump();
  if (web.open && palette_changed()) upload_picture();
  if (web.virtual_clock) {
    virtual_time()->retrace_wait();
    take_turn_when_due();
  } else {
    sleep_ns(pacer_step(&web.retrace_pacer, backend_current()->now_ns(), REFRESH_RATE));
  }
  pump();
}

bool wait_event(int timeout_ms) {
  if (!web.open) return false;
  web_sleep(timeout_ms);
  return true;
}

uint64_t now_ns() {
  if (web.virtual_clock) return virtual_time()->now_ns();
  return static_cast<uint64_t>(web_now_ms() * 1e6);
}

// The page's title reads as the window's.
void retitle() {
  char title[TITLE_BYTES];
  display_window_title(title, sizeof title, web.captured);
  web_title(title, static_cast<int32_t>(std::strlen(title)));
}

bool keeps_virtual_clock() {
  return web.virtual_clock;
}

const Backend WEB_BACKEND{"web",   init,       shutdown,           open_display, close_display,
                          present, frame_done, retrace_wait,       pump,         wait_event,
                          now_ns,  retitle,    keeps_virtual_clock};

}  // namespace

const Backend* backend_display() {
  return &WEB_BACKEND;
}

void web_use_virtual_clock(bool on) {
  web.virtual_clock = on;
}

namespace {
// Where the page keeps the program's stack while the program is suspended.
alignas(16) uint8_t suspended_stack[64 * 1024];
}  // namespace

void web_sleep(double ms) {
  web_suspend(ms, suspended_stack, sizeof suspended_stack);
}
