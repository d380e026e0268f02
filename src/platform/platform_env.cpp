// Parsing and checking of the platform layer's environment variables.
#include "platform/platform_env.h"

#include <cstdio>
#include <cstring>

#include "platform/capture.h"
#include "platform/internal.h"

// Turns the platform's environment variables into a PlatformConfig and refuses values outside the
// set or range each one takes. platform_env_parse hands a Parse, holding the lookup and the
// message buffer, to parse_words and then parse_numbers, which fill a local config; parse_whole
// does the digit work and the range check. The first refusal writes its line into the message and
// travels up as -1. The caller's config is assigned only after the checks have passed, so a failed
// call leaves it as it was.
bool parse_whole(const char* text, uint64_t lo, uint64_t hi, uint64_t* out) {
  uint64_t value = 0;
  if (!*text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // Checking after each digit keeps the next multiplication from overflowing for limits such as
    // UINT32_MAX: with hi 8, "12" goes 1, then 12, and stops here.
    if (value > hi) return false;
  }
  if (value < lo) return false;
  *out = value;
  return true;
}

namespace {

struct Parse {
  const char* (*lookup)(const char*);
  char* message;
  size_t size;

  const char* get(const char* name) const {
    const char* value = lookup(name);
    return value && *value ? value : nullptr;
  }
  int refuse(const char* name, const char* expected, const char* value) const {
    std::snprintf(message, size, "%s: expected %s, got \"%s\"", name, expected, value);
    return -1;
  }
  // Returns 1 with *out set, 0 when the variable is unset, and -1 once the refusal is in the
  // message; *out changes only for 1.
  int whole(const char* name, uint64_t lo, uint64_t hi, const char* expected, uint64_t* out) const {
    const char* value = get(name);
    if (!value) return 0;
    return parse_whole(value, lo, hi, out) ? 1 : refuse(name, expected, value);
  }
};

int parse_words(const Parse& p, PlatformConfig* c) {
  if (const char* v = p.get("ZOLT_VIDEO")) {
    if (!std::strcmp(v, "sdl"))
      c->video = VideoBackend::SDL;
    else if (!std::strcmp(v, "headless"))
      c->video = VideoBackend::HEADLESS;
    else
      return p.refuse("ZOLT_VIDEO", "sdl or headless", v);
  }
  if (const char* v = p.get("ZOLT_FILTER")) {
    if (!std::strcmp(v, "sharp"))
      c->filter = ScaleFilter::SHARP;
    else if (!std::strcmp(v, "nearest"))
      c->filter = ScaleFilter::NEAREST;
    else if (!std::strcmp(v, "linear"))
      c->filter = ScaleFilter::LINEAR;
    else
      return p.refuse("ZOLT_FILTER", "sharp, nearest or linear", v);
  }
  if (const char* v = p.get("ZOLT_MOUSE")) {
    if (!std::strcmp(v, "0"))
      c->mouse = false;
    else if (!std::strcmp(v, "1"))
      c->mouse = true;
    else
      return p.refuse("ZOLT_MOUSE", "0 (no mouse) or 1", v);
  }
  return 0;
}

int parse_numbers(const Parse& p, PlatformConfig* c) {
  // One n serves all the variables and keeps the last accepted number when a later one is unset,
  // so it may be read only when r is 1.
  uint64_t n = 0;
  int r = p.whole("ZOLT_SCALE", 1, 8, "a whole number from 1 to 8", &n);
  if (r < 0) return -1;
  if (r) c->scale = static_cast<int>(n);
  r = p.whole("ZOLT_FPS", 0, 1000, "a whole number from 0 (unpaced) to 1000", &n);
  if (r < 0) return -1;
  if (r) c->fps = static_cast<int>(n);
  r = p.whole("ZOLT_FRAMES", 0, UINT32_MAX, "a whole number from 0 to 4294967295", &n);
  if (r < 0) return -1;
  if (r) {
    // ZOLT_FRAMES=0 is a limit of no frames rather than no limit, hence the separate flag.
    c->frame_limit = true;
    c->frames = static_cast<uint32_t>(n);
  }
  r = p.whole("ZOLT_CAPTURE_EVERY", 1, UINT32_MAX, "a whole number from 1 to 4294967295", &n);
  if (r < 0) return -1;
  if (r) c->capture_every = static_cast<uint32_t>(n);
  r = p.whole("ZOLT_THREADS", 1, 64, "a whole number from 1 to 64", &n);
  if (r < 0) return -1;
  if (r) c->threads = static_cast<int>(n);
  return 0;
}

}  // namespace

int platform_env_parse(PlatformConfig* config, const char* (*lookup)(const char* name),
                       char* message, size_t message_size) {
  Parse p{lookup, message, message_size};
  PlatformConfig c;
  if (message_size) message[0] = '\0';
  if (parse_words(p, &c) < 0 || parse_numbers(p, &c) < 0) return -1;
  // The pointers are stored as lookup returned them, without a copy, so the texts must outlive the
  // config.
  c.screenshots = p.get("ZOLT_SCREENSHOTS");
  c.input = p.get("ZOLT_INPUT");
  c.framelog = p.get("ZOLT_FRAMELOG");
  c.capture = p.get("ZOLT_CAPTURE");
  if (c.capture && capture_pattern_check(c.capture) < 0) {
    return p.refuse("ZOLT_CAPTURE",
                    "a file pattern with one frame number (%d, %5d or %05d; %% for a percent sign)",
                    c.capture);
  }
  *config = c;
  return 0;
}
