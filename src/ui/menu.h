#pragma once
// The pop-up menu: a state machine stepped once per frame that opens a pop-up at the
// pointer, zooms it in, drags it along with the pointer, highlights the item under the
// pointer, opens one level of sub-menus and reports the chosen item. All input comes
// through the callbacks of the MenuContext, so the menu knows nothing of the devices.
// Depends on gfx2d (bitmaps, font) and, for the keyboard defaults, platform input.

#include <cstdint>

#include "gfx2d/bitmap.h"
#include "gfx2d/font.h"

constexpr int32_t MENU_ITEM_DISABLED = 0x01;  // item value bit: never highlighted or chosen
constexpr int32_t MENU_INSTANT = 0x02;        // options bit: appear at once, without the zoom
constexpr int MENU_ITEM_PITCH_EXTRA = 4;      // item pitch = glyph height + 4
constexpr int MENU_SCROLL_MARGIN = 20;        // rows near the edge that scroll a tall pop-up
constexpr int16_t MENU_ZOOM_START = 10;       // first zoom divisor of an appearing pop-up
constexpr int16_t MENU_ZOOM_STEP = 7;         // added to the divisor every frame

// Item value bit: the text is a name (an object file's), shown as it stands even when it
// begins with '-'. Only the program's own texts can be separators.
constexpr int32_t MENU_ITEM_PLAIN_TEXT = 0x02;

// One entry of a menu table. A menu is a header item (value = number of items that
// follow) and then the items; a text that begins with '-' is a separator, unless the item
// has MENU_ITEM_PLAIN_TEXT.
struct MenuItem {
  const char* text;
  int32_t value;      // header: item count; item: MENU_ITEM_DISABLED, MENU_ITEM_PLAIN_TEXT
  MenuItem* submenu;  // header item of the sub-menu, or null
};

enum MenuState : int32_t {
  MENU_CLOSED = 0,
  MENU_OPENING = 1,  // open control still held
  MENU_BUILD = 2,    // make the pop-up picture
  MENU_ZOOM = 3,     // appearing
  MENU_SHOWN = 4,
  MENU_CLOSING = 5,  // cancel control still held
};

// One open menu level.
struct MenuContext {
  const Font* font = nullptr;
  uint16_t item_count = 0;
  MenuItem* items = nullptr;  // the first item after the header
  int16_t highlight = -1;
  int16_t highlight_top = 0;
  int32_t light_colour = 0;
  int32_t face_colour = 0;
  int32_t shadow_colour = 0;
  int32_t highlight_colour = 0;
  uint8_t child_active = 0;
  int16_t child_dx = 0;
  int16_t child_dy = 0;
  int16_t (*open_pressed)() = nullptr;
  int16_t (*select_pressed)() = nullptr;
  int16_t (*cancel_pressed)() = nullptr;
  void (*hide_pointer)() = nullptr;
  void (*show_pointer)() = nullptr;
  int16_t (*pointer_x)() = nullptr;
  int16_t (*pointer_y)() = nullptr;
  Bitmap* target = nullptr;
  Bitmap popup;  // the drawn pop-up; empty while closed
  int32_t options = 0;
  int16_t popup_x = 0;
  int16_t popup_y = 0;
  MenuContext* child = nullptr;  // the open sub-menu, owned by this level
  uint8_t select_was_down = 0;
  int32_t state = MENU_CLOSED;
};

// Zoom divisor of the appearing pop-up, shared by every level.
extern int16_t menu_zoom;

// Gives a new context its defaults: keyboard controls ('m' opens, Escape cancels,
// 10 selects), closed, no font, items, target or child. Not for a context that holds a
// pop-up picture or a child.
void menu_init(MenuContext& context);
// One step of the menu. -1 when nothing was chosen; otherwise the chosen item's index,
// with the sub-menu item's index in the high 16 bits when the choice was made there.
int32_t menu_run(MenuContext& context);
// Draws (builds, zooms, shows) or, in MENU_CLOSING, releases the pop-up picture.
// 0, or -1 when the pop-up picture cannot be allocated. In MENU_CLOSING the target,
// position and items play no part and may be null.
int menu_draw(MenuContext& context, Bitmap* target, int16_t x, int16_t y, MenuItem* items);
// Releases the pop-up picture and any open sub-menu of a context (end of run, tests).
void menu_release(MenuContext& context);
