#pragma once
// The viewer's application state and its single exit routine.

#include <cstdint>

#include "gfx2d/bitmap.h"
#include "gfx2d/font.h"
#include "model/object.h"
#include "render/render.h"
#include "ui/menu.h"

constexpr char DEFAULT_OBJECT[] = "geo\\torus10m.GEO";
constexpr int STATUS_TEXT_BYTES = 512;
constexpr uint8_t TEXT_COLOUR = 3;
constexpr uint8_t HIGHLIGHT_COLOUR = 3;
constexpr char STOP_TITLE[] = " STOP!";  // the title of every failure's message box

extern Bitmap back_buffer;
extern Bitmap fast_map;
extern Bitmap pointer_picture;
extern Bitmap about_picture;
extern CockpitOverlay cockpit_overlay;
extern Font ui_font;
extern MenuContext main_menu;
extern MenuItem root_menu[8];  // header + 7 items
extern bool mouse_present;
extern bool record_demo;
extern char status_text[STATUS_TEXT_BYTES];
extern uint32_t status_start;
extern uint32_t status_duration;

extern Object3D current_object;
extern RenderContext scene;

// Root menu positions, which are also the frame loop's command numbers.
enum MenuCommand : int32_t {
  MENU_OPEN = 0,
  MENU_CONTROL_MODE = 1,
  MENU_RENDERING = 2,
  MENU_DEMO = 3,
  MENU_ABOUT = 4,
  MENU_SEPARATOR = 5,
  MENU_QUIT = 6,
};

// Shows a status line for duration ticks (replacing the one showing).
void show_status(const char* text, uint32_t duration);
void show_status_format(uint32_t duration, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The status every run ends with through fatal_exit: 0, or EXIT_FILE_UNREAD once a file
// named on the command line could not be opened (the run went on without it).
constexpr int EXIT_FILE_UNREAD = 3;
extern int end_status;
// Ends every run: text mode, releases, the demo save, the console text; exit status
// end_status.
[[noreturn]] void fatal_exit(const char* message);
// The same releases, then only the line (on standard output for status 0, else on standard
// error) and the given exit status: for runs that report a result, as the timed demo does.
[[noreturn]] void app_exit(int status, const char* line);
// The 32-bit weighted sum over a picture's pixels that start-up checks the About picture by.
uint32_t picture_checksum(const Bitmap& picture);
// The checksum the shipped About picture must have.
extern const uint32_t ABOUT_PICTURE_CHECKSUM;
