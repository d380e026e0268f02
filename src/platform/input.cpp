// Mouse and keyboard front end: the key queue and the pointer state that backends,
// scripts and tests feed, read as the DOS mouse driver and console reported them.
#include "platform/input.h"

#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/platform_config.h"

namespace {

constexpr int QUEUE_SIZE = 256;  // far more than a frame can take; further keys are dropped
constexpr int KEY_WAIT_MS = 10;

struct KeyQueue {
  int code[QUEUE_SIZE];
  int head = 0;  // next to read
  int count = 0;
};

struct MouseState {
  bool driver = true;     // a driver answers mouse_reset
  bool scripted = false;  // the pointer follows the script, not the backend
  bool shown = false;
  uint16_t buttons = 0;  // held now
  uint16_t pressed = 0;  // went down since the frame began
  uint16_t latched = 0;  // went down before the frame began: reported all frame long
  int wheel = 0;         // notches turned since the frame began
  int wheel_frame = 0;   // notches turned before it began: reported all frame long
  int x = 320, y = 100;
  int x_min = 0, y_min = 0, x_max = 639, y_max = 199;
};

// Files dropped and not yet taken, oldest first; the newest are the ones left out.
struct DropQueue {
  char path[INPUT_DROP_QUEUE][INPUT_DROP_PATH_MAX];
  int head = 0;
  int count = 0;
};

KeyQueue keys;
MouseState mouse;
DropQueue drops;

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Keeps the pointer over the picture and inside the range set by mouse_set_range.
void place(int x, int y) {
  mouse.x = clamp(clamp(x, 0, 639), mouse.x_min, mouse.x_max);
  mouse.y = clamp(clamp(y, 0, 199), mouse.y_min, mouse.y_max);
}

// A button that goes down is remembered until the next frame has read it, so that a
// click whose press and release both fall between two frames still counts, once.
void set_buttons(uint16_t buttons) {
  mouse.pressed |= static_cast<uint16_t>(buttons & ~mouse.buttons);
  mouse.buttons = buttons;
}

// Every reading of a frame reports the same latched presses, so the recorder and the
// demo's click test see the same click. Without a driver nothing is pressed.
uint16_t read_buttons() {
  return mouse.driver ? static_cast<uint16_t>(mouse.buttons | mouse.latched) : 0;
}

bool push_back(int code) {
  if (keys.count == QUEUE_SIZE) return false;
  keys.code[(keys.head + keys.count) % QUEUE_SIZE] = code & 0xFF;
  ++keys.count;
  return true;
}

}  // namespace

void input_reset(const PlatformConfig& config, bool scripted_mouse) {
  keys = KeyQueue{};
  mouse = MouseState{};
  drops.head = drops.count = 0;
  mouse.driver = config.mouse;
  mouse.scripted = scripted_mouse;
}

void input_push_front(int code) {
  if (keys.count == QUEUE_SIZE) --keys.count;  // the newest key makes room
  keys.head = (keys.head + QUEUE_SIZE - 1) % QUEUE_SIZE;
  keys.code[keys.head] = code & 0xFF;
  ++keys.count;
}

void input_set_mouse(uint16_t buttons, int x, int y) {
  set_buttons(buttons);
  place(x, y);
}

void input_frame_begin() {
  mouse.latched = mouse.pressed;
  mouse.pressed = 0;
  mouse.wheel_frame = mouse.wheel;
  mouse.wheel = 0;
}

void input_feed_key(int code) {
  push_back(code);
}

void input_feed_extended(int scan) {
  if (keys.count + 2 > QUEUE_SIZE) return;
  push_back(0);
  push_back(scan);
}

void input_feed_pointer_absolute(int x, int y) {
  if (!mouse.scripted) place(x, y);
}

void input_feed_pointer_relative(int dx, int dy) {
  if (!mouse.scripted) place(mouse.x + dx, mouse.y + dy);
}

void input_feed_buttons(uint16_t buttons) {
  if (!mouse.scripted) set_buttons(buttons);
}

void input_feed_wheel(int notches) {
  if (!mouse.scripted) input_set_wheel(notches);
}

void input_set_wheel(int notches) {
  constexpr int MOST = 1000;  // far more than a hand turns in a frame
  mouse.wheel = clamp(mouse.wheel + clamp(notches, -MOST, MOST), -MOST, MOST);
}

void input_feed_drop(const char* path) {
  size_t length = std::strlen(path);
  if (length >= INPUT_DROP_PATH_MAX) {
    std::fprintf(stderr, "ZOLT: a dropped file's name is longer than %zu bytes; left out\n",
                 INPUT_DROP_PATH_MAX - 1);
    return;
  }
  if (drops.count == INPUT_DROP_QUEUE) {
    std::fprintf(stderr, "ZOLT: %d dropped files are waiting already; left out: %s\n",
                 INPUT_DROP_QUEUE, path);
    return;
  }
  std::memcpy(drops.path[(drops.head + drops.count) % INPUT_DROP_QUEUE], path, length + 1);
  ++drops.count;
}

bool input_take_drop(char* path, size_t size) {
  while (drops.count) {
    const char* next = drops.path[drops.head];
    drops.head = (drops.head + 1) % INPUT_DROP_QUEUE;
    --drops.count;
    size_t length = std::strlen(next);
    if (length < size) {
      std::memcpy(path, next, length + 1);
      return true;
    }
  }
  return false;
}

// The driver centres the pointer and opens the range to the whole screen on a reset.
int mouse_reset() {
  if (!mouse.driver) return -1;
  mouse.x_min = mouse.y_min = 0;
  mouse.x_max = 639;
  mouse.y_max = 199;
  mouse.x = 320;
  mouse.y = 100;
  mouse.shown = false;
  mouse.pressed = mouse.latched = 0;
  mouse.wheel = mouse.wheel_frame = 0;
  return 0;
}

// The program draws its own pointer; these only keep the driver's cursor state.
void mouse_show() {
  mouse.shown = true;
}
void mouse_hide() {
  mouse.shown = false;
}

void mouse_read(uint16_t* buttons, int16_t* x, int16_t* y) {
  uint16_t b = read_buttons();
  if (buttons) *buttons = b;
  if (x) *x = static_cast<int16_t>(mouse.driver ? mouse.x : 0);
  if (y) *y = static_cast<int16_t>(mouse.driver ? mouse.y : 0);
}

uint16_t mouse_buttons() {
  return read_buttons();
}

int mouse_wheel() {
  return mouse.driver ? mouse.wheel_frame : 0;
}

void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
  mouse.x_min = x_min < x_max ? x_min : x_max;
  mouse.x_max = x_min < x_max ? x_max : x_min;
  mouse.y_min = y_min < y_max ? y_min : y_max;
  mouse.y_max = y_min < y_max ? y_max : y_min;
  place(mouse.x, mouse.y);
}

int key_available() {
  if (!keys.count) backend_current()->pump();
  return keys.count != 0;
}

int key_read() {
  const Backend* backend = backend_current();
  if (!keys.count) backend->pump();
  while (!keys.count) {
    if (!backend->wait_event(KEY_WAIT_MS)) return 0;  // nothing can ever arrive
    backend->pump();
  }
  int code = keys.code[keys.head];
  keys.head = (keys.head + 1) % QUEUE_SIZE;
  --keys.count;
  return code;
}
