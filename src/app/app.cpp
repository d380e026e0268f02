// Application state, start-up and the single exit routine.
#include "app/app.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/catalogue.h"
#include "app/object_loading.h"
#include "app/recorder.h"
#include "desktop/data_path.h"
#include "gfx2d/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/session.h"

// Holds the globals the viewer shares and takes them down in a fixed order. A static object
// prepares the object, renderer and menu state before main. Both exits, fatal_exit and app_exit,
// run shut_down, print their text and call std::exit, which then runs that static object's
// destructor to release the renderer and the font. A status line is kept as text, start tick and
// duration.
Bitmap back_buffer;
Bitmap fast_map;
Bitmap pointer_picture;
Bitmap about_picture;
CockpitOverlay cockpit_overlay;
Font ui_font;
MenuContext main_menu;
bool mouse_present = false;
bool record_demo = false;
char status_text[STATUS_TEXT_BYTES] = "";
uint32_t status_start = 0;
uint32_t status_duration = 0;

Object3D current_object;
RenderContext scene;

namespace {

// The header's value counts the items after it, so adding or removing a row means changing the 3
// as well.
MenuItem control_menu[] = {{"", 3, nullptr},
                           {"See Object  ", 0, nullptr},
                           {"Flying Skate", 0, nullptr},
                           {"Cockpit", 0, nullptr}};
MenuItem rendering_menu[] = {{"", 3, nullptr},
                             {"Lambert Shading", 0, nullptr},
                             {"Gouraud Shading", 0, nullptr},
                             {"Phong Shading", 0, nullptr}};

// Static set-up before main and static clean-up after the exit routine: the render
// context's shade palettes and draw list, the menu defaults, the font picture.
struct StaticLifetime {
  // Works on globals defined earlier in this file, which are therefore constructed before it and
  // destroyed after it; static_lifetime has to stay below them.
  StaticLifetime() {
    object_reset(current_object);
    render_init(scene);
    menu_init(main_menu);
  }
  ~StaticLifetime() {
    render_release(scene);
    bitmap_free(&ui_font);
  }
} static_lifetime;

void print_console_text(const char* message) {
  std::printf("%s\n", message);
  std::printf("ZOLT %s - real-time 3D object viewer\n", ZOLT_VERSION);
  std::printf("Try -record to record a ZOLT session.\n");
  // An installed viewer has its manual page; one run from its build folder has the sources.
  std::printf("Documentation, keys and bug reports: see %s.\n",
              data_path_installed() ? "zolt(6) (man zolt)" : "README.md in the ZOLT sources");
  std::printf("\nciaox\n");
  std::fflush(stdout);
}

}  // namespace

// A row's command number is its index minus one, because the header takes index 0: "Quit" at index
// 7 is MENU_QUIT, 6. Reordering rows means renumbering MenuCommand too.
MenuItem root_menu[8] = {
    {"", 7, nullptr},
    {"Open         >", 0, nullptr},
    {"Control Mode >", 0, control_menu},
    {"Rendering    >", 0, rendering_menu},
    {"DEMO", 0, nullptr},
    {"About", 0, nullptr},
    {"-", MENU_ITEM_DISABLED, nullptr},
    {"Quit", 0, nullptr},
};

void show_status(const char* text, uint32_t duration) {
  std::snprintf(status_text, sizeof status_text, "%s", text);
  status_duration = duration;
  status_start = clock_now();
}

void show_status_format(uint32_t duration, const char* format, ...) {
  // Formatting into a local buffer first lets an argument point into status_text itself.
  char text[STATUS_TEXT_BYTES];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  show_status(text, duration);
}

namespace {

// Every ending's releases: text mode, the catalogue, pictures and buffers, the demo save.
void shut_down() {
  loading_end();
  set_video_mode(VIDEO_MODE_TEXT);
  platform_shutdown();
  // Also runs when no catalogue was built: build_catalogue can call fatal_exit while the pointer
  // is still null.
  catalogue_free();
  menu_release(main_menu);
  overlay_free(&cockpit_overlay);
  bitmap_free(&about_picture);
  bitmap_free(&pointer_picture);
  bitmap_free(&fast_map);
  bitmap_free(&back_buffer);
  if (record_demo) {
    recorder_save_demo();
    recorder_stop();
  }
  recorder_free();
  timer_restore();
}

}  // namespace

int end_status = 0;

void fatal_exit(const char* message) {
  shut_down();
  print_console_text(message);
  std::exit(end_status);
}

void app_exit(int status, const char* line) {
  shut_down();
  FILE* console = status == 0 ? stdout : stderr;
  std::fprintf(console, "%s\n", line);
  std::fflush(console);
  std::exit(status);
}

uint32_t picture_checksum(const Bitmap& picture) {
  const uint32_t total = static_cast<uint32_t>(picture.width) * picture.height;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < total; ++i) {
    // Weights fall from total - 1 to 0, so pixel order counts as well as value: 5, 7, 9 give 5*2 +
    // 7*1 + 9*0 = 17. The sum wraps modulo 2^32, and an empty picture gives 0.
    const uint32_t after = total - 1 - i;
    sum += static_cast<uint32_t>(picture.pixels[i]) * after;
  }
  return sum;
}
