// The SDL backend: a resizable window that shows the 320x200 picture at 4:3,
// letter-boxed, and turns SDL's keyboard, mouse and window events into the plain
// input calls of backend.h. Meaning (queues, ranges, pacing) stays in the portable code.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/pacer.h"
#include "platform/pc_keys.h"
#include "platform/pixel_convert.h"
#include "platform/view_fit.h"

namespace {

constexpr int PICTURE_W = 320;
constexpr int PICTURE_H = 200;
constexpr int REFRESH_RATE = 70;
constexpr size_t TITLE_BYTES = 1024;  // every part of the title fits

struct SdlState {
  PlatformConfig config;
  bool video = false;  // the video subsystem is up
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;  // 320x200 streaming, the converted frame
  SDL_Texture* sharp = nullptr;    // whole-multiple enlargement for the sharp filter
  int sharp_fx = 0, sharp_fy = 0;
  bool sharp_failed = false;  // no target textures here: sharp falls back to linear
  uint32_t lut[256] = {};
  uint32_t lut_version = 0;
  bool lut_valid = false;
  bool captured = false;
  bool fullscreen = false;
  bool settled = false;    // the first frame is shown: later moves and resizes are the user's
  bool drop_text = false;  // the next text event belongs to a Ctrl or Alt key
  uint16_t buttons = 0;
  double rel_x = 0, rel_y = 0;  // driver units not yet passed on in captured mode
  Pacer frame_pacer;
  Pacer retrace_pacer;
};

SdlState sdl;

uint64_t now_ns() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count());
}

void sleep_ns(uint64_t ns) {
  if (ns) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

// SDL falls back to its offscreen driver when there is no display: that counts as none,
// unless SDL_VIDEODRIVER asks for it. Without DISPLAY or WAYLAND_DISPLAY, SDL is not
// even asked (a console session can still name its driver in SDL_VIDEODRIVER).
const char* display_missing() {
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen) return nullptr;
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return "DISPLAY is not set";
  return nullptr;
}

bool virtual_driver() {
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (chosen && *chosen) return false;
  return !driver || !SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy");
}

int refuse(const char* why) {
  std::fprintf(stderr,
               "ZOLT_VIDEO=sdl: no display available (%s); set ZOLT_VIDEO=headless to run "
               "without a window\n",
               why);
  return -1;
}

int init(const PlatformConfig& config) {
  sdl = SdlState{};
  sdl.config = config;
  if (const char* why = display_missing()) return refuse(why);
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");  // outside the window the last position holds
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return refuse(SDL_GetError());
  if (virtual_driver() || SDL_GetNumVideoDisplays() < 1) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return refuse("the display cannot be opened");
  }
  sdl.video = true;
  return 0;
}

void destroy_textures() {
  if (sdl.sharp) SDL_DestroyTexture(sdl.sharp);
  if (sdl.picture) SDL_DestroyTexture(sdl.picture);
  sdl.sharp = sdl.picture = nullptr;
  sdl.sharp_fx = sdl.sharp_fy = 0;
  sdl.sharp_failed = false;
}

void close_display() {
  destroy_textures();
  if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_StopTextInput();
    SDL_DestroyWindow(sdl.window);
  }
  sdl.renderer = nullptr;
  sdl.window = nullptr;
  sdl.captured = sdl.fullscreen = sdl.settled = false;
  sdl.lut_valid = false;
}

void shutdown() {
  close_display();
  if (sdl.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.video = false;
  SDL_Quit();
}

SDL_Renderer* create_renderer(SDL_Window* window) {
  SDL_Renderer* r =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  return r ? r : SDL_CreateRenderer(window, -1, 0);
}

void set_capture(bool on);
void retitle();

// A place the settings remember is used while it still shows on one of the displays.
bool on_a_display(const SDL_Rect& place) {
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_HasIntersection(&place, &bounds)) return true;
  }
  return false;
}

// A window that cannot open ends the run through its normal path, after saying why.
void open_display() {
  if (!sdl.video || sdl.window) return;
  const PlatformConfig& c = sdl.config;
  SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_W * c.scale,
                 240 * c.scale};
  if (c.window_width > 0 && c.window_height > 0) {
    place.w = c.window_width;
    place.h = c.window_height;
  }
  if (c.window_placed && on_a_display(SDL_Rect{c.window_x, c.window_y, place.w, place.h})) {
    place.x = c.window_x;
    place.y = c.window_y;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (c.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  char title[TITLE_BYTES];
  display_window_title(title, sizeof title, false);
  sdl.window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
  sdl.fullscreen = c.fullscreen;
  if (sdl.window) sdl.renderer = create_renderer(sdl.window);
  if (sdl.renderer) {
    sdl.picture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, PICTURE_W, PICTURE_H);
  }
  if (!sdl.picture) {
    std::fprintf(stderr, "ZOLT: cannot open the window: %s\n", SDL_GetError());
    close_display();
    input_feed_key(KEY_ESCAPE);
    return;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderPresent(sdl.renderer);
  if (c.mouse_capture) set_capture(true);
}

// The sharp filter's intermediate picture: 320x200 enlarged by whole factors.
SDL_Texture* sharp_texture(const ViewRect& rect) {
  int fx, fy;
  view_sharp_factors(rect, &fx, &fy);
  if (sdl.sharp_failed || (sdl.sharp && fx == sdl.sharp_fx && fy == sdl.sharp_fy)) {
    return sdl.sharp;
  }
  if (sdl.sharp) SDL_DestroyTexture(sdl.sharp);
  sdl.sharp = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                PICTURE_W * fx, PICTURE_H * fy);
  if (sdl.sharp)
    SDL_SetTextureScaleMode(sdl.sharp, SDL_ScaleModeLinear);
  else
    sdl.sharp_failed = true;
  sdl.sharp_fx = fx;
  sdl.sharp_fy = fy;
  return sdl.sharp;
}

// Shows the picture texture in the window: black bars, then the 4:3 picture.
void draw() {
  if (!sdl.renderer) return;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &ow, &oh);
  ViewRect v = view_fit(ow, oh);
  SDL_Rect rect{v.x, v.y, v.w, v.h};
  SDL_SetRenderTarget(sdl.renderer, nullptr);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  ScaleFilter filter = sdl.config.filter;
  SDL_Texture* sharp = filter == ScaleFilter::SHARP ? sharp_texture(v) : nullptr;
  if (sharp && SDL_SetRenderTarget(sdl.renderer, sharp) == 0) {
    SDL_SetTextureScaleMode(sdl.picture, SDL_ScaleModeNearest);
    SDL_RenderCopy(sdl.renderer, sdl.picture, nullptr, nullptr);
    SDL_SetRenderTarget(sdl.renderer, nullptr);
    SDL_RenderCopy(sdl.renderer, sharp, nullptr, &rect);
  } else {  // linear, nearest, or sharp without target textures
    bool nearest = filter == ScaleFilter::NEAREST;
    SDL_SetTextureScaleMode(sdl.picture, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(sdl.renderer, sdl.picture, nullptr, &rect);
  }
  SDL_RenderPresent(sdl.renderer);
}

bool palette_changed() {
  return !sdl.lut_valid || sdl.lut_version != display_palette_version();
}

void upload_picture() {
  if (palette_changed()) {
    pixel_build_lut(display_palette(), sdl.lut);
    sdl.lut_version = display_palette_version();
    sdl.lut_valid = true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(sdl.picture, nullptr, &pixels, &pitch) != 0) return;
  pixel_convert(display_video_memory(), PICTURE_W, PICTURE_H, sdl.lut,
                static_cast<uint32_t*>(pixels), pitch);
  SDL_UnlockTexture(sdl.picture);
}

void pump();

void present() {
  if (!sdl.picture) return;
  upload_picture();
  draw();
  pump();
  sdl.settled = true;
}

void frame_done() {
  if (sdl.config.fps > 0) sleep_ns(pacer_step(&sdl.frame_pacer, now_ns(), sdl.config.fps));
}

// A palette entry changes the colour of its pixels at once on a VGA: the picture on
// screen is shown again through the new palette by the next refresh, with no present
// (the message box turns its background red this way while it waits).
void retrace_wait() {
  pump();
  if (sdl.picture && palette_changed()) {
    upload_picture();
    draw();
  }
  sleep_ns(pacer_step(&sdl.retrace_pacer, now_ns(), REFRESH_RATE));
  pump();
}

// The window's size in its own coordinates (those of mouse events).
void window_size(int* w, int* h) {
  *w = *h = 1;
  if (sdl.window) SDL_GetWindowSize(sdl.window, w, h);
}

// "ZOLT", and what is going on in the window.
void retitle() {
  if (!sdl.window) return;
  char title[TITLE_BYTES];
  display_window_title(title, sizeof title, sdl.captured);
  SDL_SetWindowTitle(sdl.window, title);
}

void set_capture(bool on) {
  if (!sdl.window) return;
  sdl.captured = on && SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
  if (!sdl.captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_SetWindowGrab(sdl.window, sdl.captured ? SDL_TRUE : SDL_FALSE);
  retitle();
  const PlatformHooks& hooks = platform_hooks();  // the user's change, not the start's
  if (sdl.settled && hooks.mouse_capture_changed) hooks.mouse_capture_changed(sdl.captured);
  sdl.rel_x = sdl.rel_y = 0;
}

void toggle_fullscreen() {
  if (!sdl.window) return;
  sdl.fullscreen = !sdl.fullscreen;
  SDL_SetWindowFullscreen(sdl.window, sdl.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (platform_hooks().fullscreen_changed) platform_hooks().fullscreen_changed(sdl.fullscreen);
}

// A window the user moved or resized is remembered; the fullscreen one is not the window.
void note_window_change() {
  if (!sdl.window || !sdl.settled || sdl.fullscreen) return;
  int x, y, w, h;
  SDL_GetWindowPosition(sdl.window, &x, &y);
  SDL_GetWindowSize(sdl.window, &w, &h);
  const PlatformHooks& hooks = platform_hooks();
  if (hooks.window_moved) hooks.window_moved(x, y);
  if (hooks.window_resized) hooks.window_resized(w, h);
}

// The keys the window keeps for itself; true when the key was one of them.
bool handle_window_key(const SDL_KeyboardEvent& key) {
  SDL_Keycode k = key.keysym.sym;
  bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  bool enter = k == SDLK_RETURN || k == SDLK_KP_ENTER;
  bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  // Linux desktops keep Ctrl+Alt+F5 for their text consoles: Shift+F12 records there.
  bool record = (ctrl && alt && k == SDLK_F5) || (shift && k == SDLK_F12);
  bool screenshot = (k == SDLK_F12 && !record) || (ctrl && !alt && k == SDLK_F5);
  bool fullscreen = k == SDLK_F11 || (alt && enter);
  bool capture = ctrl && k == SDLK_F10;
  if (!screenshot && !record && !fullscreen && !capture) return false;
  if (key.repeat) return true;
  const PlatformHooks& hooks = platform_hooks();
  if (screenshot && hooks.screenshot) hooks.screenshot();
  if (record && hooks.toggle_recording) hooks.toggle_recording();
  if (fullscreen) toggle_fullscreen();
  if (capture) set_capture(!sdl.captured);
  return true;
}

// The portable name of a key (pc_keys.h); 0 for keys the program never sees.
int pc_key(SDL_Keycode k) {
  if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return static_cast<int>(k);
  if (k >= SDLK_F1 && k <= SDLK_F10) return PCKEY_F1 + static_cast<int>(k - SDLK_F1);
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_RETURN:
    case SDLK_BACKSPACE:
    case SDLK_TAB:
      return static_cast<int>(k);  // SDL names them by their character
    case SDLK_KP_ENTER:
      return SDLK_RETURN;
    case SDLK_UP:
      return PCKEY_UP;
    case SDLK_LEFT:
      return PCKEY_LEFT;
    case SDLK_RIGHT:
      return PCKEY_RIGHT;
    case SDLK_DOWN:
      return PCKEY_DOWN;
    case SDLK_HOME:
      return PCKEY_HOME;
    case SDLK_END:
      return PCKEY_END;
    case SDLK_PAGEUP:
      return PCKEY_PAGE_UP;
    case SDLK_PAGEDOWN:
      return PCKEY_PAGE_DOWN;
    case SDLK_INSERT:
      return PCKEY_INSERT;
    case SDLK_DELETE:
      return PCKEY_DELETE;
    default:
      return 0;
  }
}

// AltGr (reported as the mode key) types characters; it is not the PC's Alt.
unsigned pc_modifiers(Uint16 mod) {
  unsigned m = 0;
  if (mod & KMOD_SHIFT) m |= PCKEY_SHIFT;
  if (mod & KMOD_CTRL) m |= PCKEY_CTRL;
  if ((mod & KMOD_ALT) && !(mod & KMOD_MODE)) m |= PCKEY_ALT;
  return m;
}

void on_key(const SDL_KeyboardEvent& key) {
  if (handle_window_key(key)) return;
  unsigned modifiers = pc_modifiers(key.keysym.mod);
  // With Ctrl or Alt held the key's own code replaces the text the window may still type
  // for it (Alt+X would otherwise arrive as a plain 'x').
  sdl.drop_text = (modifiers & (PCKEY_CTRL | PCKEY_ALT)) != 0;
  PcKeyCode code = pc_key_code(pc_key(key.keysym.sym), modifiers);
  if (!code.code) return;
  if (code.extended)
    input_feed_extended(code.code);
  else
    input_feed_key(code.code);
}

// Characters as typed; only ASCII has the same code on the DOS console. The text of a
// key pressed with Ctrl or Alt follows its key event and is left out.
void on_text(const char* text) {
  if (sdl.drop_text) {
    sdl.drop_text = false;
    return;
  }
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c < 127) input_feed_key(c);
  }
}

void on_motion(const SDL_MouseMotionEvent& m) {
  int w, h;
  window_size(&w, &h);
  ViewRect v = view_fit(w, h);
  if (sdl.captured) {
    sdl.rel_x += m.xrel * 640.0 / v.w;
    sdl.rel_y += m.yrel * 200.0 / v.h;
    int dx = static_cast<int>(sdl.rel_x);
    int dy = static_cast<int>(sdl.rel_y);
    sdl.rel_x -= dx;
    sdl.rel_y -= dy;
    input_feed_pointer_relative(dx, dy);
    return;
  }
  // SDL reports where the pointer left the window; outside, the last position holds.
  if (m.x < 0 || m.y < 0 || m.x >= w || m.y >= h) return;
  int x, y;
  view_map_pointer(v, m.x, m.y, &x, &y);
  input_feed_pointer_absolute(x, y);
}

void on_button(const SDL_MouseButtonEvent& b) {
  uint16_t bit = b.button == SDL_BUTTON_LEFT     ? MOUSE_LEFT
                 : b.button == SDL_BUTTON_RIGHT  ? MOUSE_RIGHT
                 : b.button == SDL_BUTTON_MIDDLE ? MOUSE_MIDDLE
                                                 : 0;
  if (b.state == SDL_PRESSED)
    sdl.buttons |= bit;
  else
    sdl.buttons &= static_cast<uint16_t>(~bit);
  input_feed_buttons(sdl.buttons);
}

void on_window(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:  // a release there would never reach us
      sdl.buttons = 0;
      input_feed_buttons(0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      draw();
      break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MOVED:
      note_window_change();
      break;
    default:
      break;
  }
}

void pump() {
  if (!sdl.video) return;
  if (platform_hooks().events_read) platform_hooks().events_read();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        input_feed_key(KEY_ESCAPE);
        break;  // closing ends the run normally
      case SDL_KEYDOWN:
        on_key(e.key);
        break;
      case SDL_TEXTINPUT:
        on_text(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        on_motion(e.motion);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        on_button(e.button);
        break;
      case SDL_WINDOWEVENT:
        on_window(e.window);
        break;
      case SDL_MOUSEWHEEL:  // a natural-scrolling touchpad reports its turns flipped
        input_feed_wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        break;
      case SDL_DROPFILE:
      case SDL_DROPTEXT:  // SDL hands over the text; only files mean something here
        if (e.drop.file && e.type == SDL_DROPFILE) input_feed_drop(e.drop.file);
        SDL_free(e.drop.file);
        break;
      default:
        break;
    }
  }
}

// Without a window no key can arrive, so a wait would never end.
bool wait_event(int timeout_ms) {
  if (!sdl.window) return false;
  SDL_WaitEventTimeout(nullptr, timeout_ms);
  return true;
}

const Backend SDL_BACKEND{"sdl",      init,         shutdown, open_display, close_display, present,
                          frame_done, retrace_wait, pump,     wait_event,   now_ns,        retitle};

}  // namespace

const Backend* backend_display() {
  return &SDL_BACKEND;
}
