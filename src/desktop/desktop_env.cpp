// The run's settings: one table of variables, options and checks.
#include "desktop/desktop_env.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "desktop/capture.h"
#include "platform/dos_file.h"
#include "platform/whole_number.h"

// Turns text values into fields of a DesktopConfig through one table, whose rows pair a variable
// and an option with a text of accepted values and a function that checks and stores. One entry
// point walks the table and asks a lookup for each variable; two others pick a single row, by
// option or by variable. They share apply, which works on a copy and writes the config back only
// once the check has passed, so a check function may leave changed fields behind when it refuses.
// The GIF name test also decides how a capture name is checked.
bool is_gif_path(const char* name) {
  return name && std::strlen(name) > 4 && ends_with_any_case(name, ".gif");
}

namespace {

// The cast keeps the value only while hi fits an int; the largest bound passed here is 1000. A
// refused text leaves out as it was.
bool whole(const char* text, uint64_t lo, uint64_t hi, int* out) {
  uint64_t n = 0;
  if (!parse_whole(text, lo, hi, &n)) return false;
  *out = static_cast<int>(n);
  return true;
}

// A word from a list: its position, or -1.
int word(const char* text, std::initializer_list<const char*> words) {
  int i = 0;
  for (const char* w : words) {
    if (!std::strcmp(text, w)) return i;
    ++i;
  }
  return -1;
}

bool set_up(DesktopConfig* c, const char* v) {
  int i = 0;
  for (const char* axis : {"+X", "-X", "+Y", "-Y", "+Z", "-Z"}) {
    // Raised before the comparison, so positions start at 1 and 0 stays free for "as the file
    // says": "-y" matches the fourth axis and stores 4.
    ++i;
    if (!strcasecmp(v, axis)) {
      c->up = i;
      return true;
    }
  }
  return false;
}

bool set_video(DesktopConfig* c, const char* v) {
  int i = word(v, {"sdl", "headless"});
  // The test for i >= 0 must come first, as -1 would count as true and pick HEADLESS.
  if (i >= 0) c->video = i ? VideoBackend::HEADLESS : VideoBackend::SDL;
  return i >= 0;
}
// A scale given here wins over a window size stored by an earlier run.
bool set_scale(DesktopConfig* c, const char* v) {
  if (!whole(v, 1, 8, &c->scale)) return false;
  c->window_width = c->window_height = 0;
  return true;
}
bool set_filter(DesktopConfig* c, const char* v) {
  int i = word(v, {"sharp", "nearest", "linear"});
  // The cast ties the order of the words above to the order of ScaleFilter's values: change both
  // together.
  if (i >= 0) c->filter = static_cast<ScaleFilter>(i);
  return i >= 0;
}
bool set_fullscreen(DesktopConfig* c, const char* v) {
  int i = word(v, {"0", "1"});
  if (i >= 0) c->fullscreen = i == 1;
  return i >= 0;
}
bool set_fps(DesktopConfig* c, const char* v) {
  return whole(v, 0, 1000, &c->fps);
}
bool set_mouse(DesktopConfig* c, const char* v) {
  int i = word(v, {"0", "1"});
  if (i >= 0) c->mouse = i == 1;
  return i >= 0;
}
bool set_frames(DesktopConfig* c, const char* v) {
  uint64_t n = 0;
  if (!parse_whole(v, 0, UINT32_MAX, &n)) return false;
  // 0 is an accepted count, so a flag of its own records that a limit was given.
  c->frame_limit = true;
  c->frames = static_cast<uint32_t>(n);
  return true;
}
bool set_capture_every(DesktopConfig* c, const char* v) {
  uint64_t n = 0;
  // Read through 64 bits and not through whole(), because the upper bound does not fit an int.
  if (!parse_whole(v, 1, UINT32_MAX, &n)) return false;
  c->capture_every = static_cast<uint32_t>(n);
  return true;
}
bool set_threads(DesktopConfig* c, const char* v) {
  return whole(v, 1, 64, &c->threads);
}
bool set_gif_scale(DesktopConfig* c, const char* v) {
  return whole(v, 1, 8, &c->gif_scale);
}
bool set_gif_aspect(DesktopConfig* c, const char* v) {
  int i = word(v, {"16:10", "4:3"});
  if (i >= 0) c->gif_aspect = i ? GifAspect::TALL : GifAspect::SQUARE;
  return i >= 0;
}
bool set_screenshots(DesktopConfig* c, const char* v) {
  c->screenshots = v;
  return *v != '\0';
}
bool set_input(DesktopConfig* c, const char* v) {
  c->input = v;
  return *v != '\0';
}
bool set_framelog(DesktopConfig* c, const char* v) {
  c->framelog = v;
  return *v != '\0';
}
// A GIF name is used as it stands; a PNG pattern must hold one frame number.
bool set_capture(DesktopConfig* c, const char* v) {
  c->capture = v;
  // Any percent sign refuses a GIF name, even a doubled one: "run.gif" passes, "run%d.gif" does
  // not.
  if (is_gif_path(v)) return !std::strchr(v, '%');
  return capture_pattern_check(v) == 0;
}

// One row: apply returns false for a value it refuses, and expected then completes the message.
struct Setting {
  const char* variable;
  const char* option;
  const char* expected;
  bool (*apply)(DesktopConfig*, const char*);
};

// Rows are applied in this order, so of two bad variables the one in the earlier row is reported.
// The searches stop at the first match, so a variable or option must stand in one row only.
const Setting SETTINGS[] = {
    {"ZOLT_VIDEO", "--video", "sdl or headless", set_video},
    {"ZOLT_FILTER", "--filter", "sharp, nearest or linear", set_filter},
    {"ZOLT_MOUSE", "--no-mouse", "0 (no mouse) or 1", set_mouse},
    {"ZOLT_FULLSCREEN", "--fullscreen", "0 (a window) or 1 (fullscreen)", set_fullscreen},
    {"ZOLT_SCALE", "--scale", "a whole number from 1 to 8", set_scale},
    {"ZOLT_FPS", "--fps", "a whole number from 0 (unpaced) to 1000", set_fps},
    {"ZOLT_FRAMES", "--frames", "a whole number from 0 to 4294967295", set_frames},
    {"ZOLT_CAPTURE_EVERY", "--capture-every", "a whole number from 1 to 4294967295",
     set_capture_every},
    {"ZOLT_THREADS", "--threads", "a whole number from 1 to 64", set_threads},
    {"ZOLT_GIF_SCALE", "--gif-scale", "a whole number from 1 to 8", set_gif_scale},
    {"ZOLT_GIF_ASPECT", "--gif-aspect", "16:10 (square pixels) or 4:3 (as the window shows)",
     set_gif_aspect},
    {"ZOLT_UP", "--up", "+X, -X, +Y, -Y, +Z or -Z", set_up},
    {"ZOLT_SCREENSHOTS", "--screenshots", "a folder", set_screenshots},
    {"ZOLT_INPUT", "--input", "a file name", set_input},
    {"ZOLT_FRAMELOG", "--framelog", "a file name", set_framelog},
    {"ZOLT_CAPTURE", "--capture",
     "a file pattern with one frame number (%d, %5d or %05d; %% for a percent sign), "
     "or one file ending in .gif",
     set_capture},
    // A setting added here gets its option by a line in the command line's table of value
    // options (app/options.cpp).
};

// name is only the label in the message, so one row serves both spellings: "--scale" with "9"
// gives --scale: expected a whole number from 1 to 8, got "9".
int apply(const Setting& s, DesktopConfig* config, const char* name, const char* value,
          char* message, size_t size) {
  DesktopConfig c = *config;
  if (!s.apply(&c, value)) {
    std::snprintf(message, size, "%s: expected %s, got \"%s\"", name, s.expected, value);
    return -1;
  }
  *config = c;
  return 0;
}

}  // namespace

int desktop_env_parse(DesktopConfig* config, const char* (*lookup)(const char* name), char* message,
                      size_t message_size) {
  if (message_size) message[0] = '\0';
  // A second copy around the whole loop: a bad value in a late row also discards what earlier rows
  // accepted.
  DesktopConfig c = *config;
  for (const Setting& s : SETTINGS) {
    const char* value = lookup(s.variable);
    // Empty values stop here, so the refusal of "" by the text settings matters only to the two
    // functions below.
    if (!value || !*value) continue;
    if (apply(s, &c, s.variable, value, message, message_size) < 0) return -1;
  }
  *config = c;
  return 0;
}

int desktop_option_apply(DesktopConfig* config, const char* option, const char* value,
                         char* message, size_t message_size) {
  if (message_size) message[0] = '\0';
  for (const Setting& s : SETTINGS) {
    if (!std::strcmp(s.option, option)) {
      return apply(s, config, option, value, message, message_size);
    }
  }
  return -1;
}

int desktop_setting_apply(DesktopConfig* config, const char* variable, const char* label,
                          const char* value, char* message, size_t message_size) {
  if (message_size) message[0] = '\0';
  for (const Setting& s : SETTINGS) {
    if (!std::strcmp(s.variable, variable)) {
      return apply(s, config, label, value, message, message_size);
    }
  }
  return -1;
}
