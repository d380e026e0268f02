// The pop-up menu state machine and the drawing of its pop-up.
#include "ui/menu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/input.h"
#include "platform/mem.h"

int16_t menu_zoom = MENU_ZOOM_START;

namespace {

// The keyboard controls of a new context: a waiting key is consumed either way.
int16_t key_is(int code) {
  if (!key_available()) return 0;
  return key_read() == code ? 1 : 0;
}
int16_t key_open() {
  return key_is('m');
}
int16_t key_cancel() {
  return key_is(27);
}
int16_t key_select() {
  return key_is(10);
}

int pitch_of(const MenuContext& context) {
  return context.font->glyph_height + MENU_ITEM_PITCH_EXTRA;
}

// Keeps the pointer on the pop-up: it is dragged along horizontally, and vertically
// either dragged (it fits the target) or scrolled near the top and bottom edges.
void follow_pointer(MenuContext& context) {
  const int px = context.pointer_x();
  const int py = context.pointer_y();
  const int H = context.target->height;
  const int w = context.popup.width;
  const int h = context.popup.height;
  if (px < context.popup_x) {
    context.popup_x = static_cast<int16_t>(px);
  } else if (px > context.popup_x + w) {
    context.popup_x = static_cast<int16_t>(px - w);
  }
  if (h <= H) {
    if (py < context.popup_y) {
      context.popup_y = static_cast<int16_t>(py);
    } else if (py >= context.popup_y + h) {
      context.popup_y = static_cast<int16_t>(py - h + 1);
    }
    return;
  }
  if (context.popup_y < 0 && py <= MENU_SCROLL_MARGIN) {
    int y = context.popup_y + (MENU_SCROLL_MARGIN - py);
    context.popup_y = static_cast<int16_t>(y > 0 ? 0 : y);
  } else if (context.popup_y + h > H && H - py <= MENU_SCROLL_MARGIN) {
    int y = context.popup_y - (MENU_SCROLL_MARGIN - (H - py));
    context.popup_y = static_cast<int16_t>(y + h < H ? H - h : y);
  }
}

// The click is the release of the select control after it was seen held.
bool select_released(MenuContext& context) {
  const bool down = context.select_pressed() != 0;
  if (context.select_was_down == 0) {
    if (down) context.select_was_down = 1;
    return false;
  }
  if (down) return false;
  context.select_was_down = 0;
  return true;
}

// The last enabled item whose band holds the pointer's row; the column is not tested.
void find_highlight(MenuContext& context) {
  context.highlight = -1;
  if (context.popup.pixels == nullptr) return;
  const int pitch = pitch_of(context);
  const int r = context.pointer_y() - context.popup_y;
  for (int i = context.item_count - 1; i >= 0; --i) {
    if (context.items[i].value & MENU_ITEM_DISABLED) continue;
    if (i * pitch + 1 <= r && r < (i + 1) * pitch - 1) {
      context.highlight = static_cast<int16_t>(i);
      context.highlight_top = static_cast<int16_t>(i * pitch);
      return;
    }
  }
}

// Steps of an open level that owns the input (states 2 to 4). Returns the click.
bool step_open_level(MenuContext& context) {
  if (context.cancel_pressed()) context.state = MENU_CLOSING;
  if (context.state > MENU_BUILD) follow_pointer(context);
  const bool clicked = select_released(context);
  find_highlight(context);
  menu_draw(context, context.target, context.popup_x, context.popup_y, context.items);
  return clicked;
}

void release_context(MenuContext* context) {
  if (context == nullptr) return;
  menu_release(*context);
  mem_free(context);
}

// Creates the sub-menu of the highlighted item and shows it at once at the pointer.
// false when the context cannot be allocated (the click is then ignored).
bool open_child(MenuContext& context, MenuItem* header) {
  auto* child = static_cast<MenuContext*>(mem_calloc(1, sizeof(MenuContext)));
  if (child == nullptr) return false;
  menu_init(*child);
  child->highlight = -1;
  child->font = context.font;
  child->light_colour = context.light_colour;
  child->face_colour = context.face_colour;
  child->shadow_colour = context.shadow_colour;
  child->highlight_colour = context.highlight_colour;
  child->target = context.target;
  child->open_pressed = context.open_pressed;
  child->select_pressed = context.select_pressed;
  child->cancel_pressed = context.cancel_pressed;
  child->hide_pointer = context.hide_pointer;
  child->show_pointer = context.show_pointer;
  child->pointer_x = context.pointer_x;
  child->pointer_y = context.pointer_y;
  child->items = header + 1;
  child->item_count = static_cast<uint16_t>(std::clamp(header->value, 0, int32_t{UINT16_MAX}));
  child->options |= MENU_INSTANT;
  child->popup_x = context.pointer_x();
  child->popup_y = context.pointer_y();
  child->state = MENU_BUILD;
  child->select_was_down = 0;
  context.child = child;
  menu_run(*child);
  context.child_active = 1;
  context.child_dx = static_cast<int16_t>(context.popup_x - context.pointer_x());
  context.child_dy = static_cast<int16_t>(context.popup_y - context.pointer_y());
  return true;
}

// Builds the pop-up picture: panel, item texts and separator grooves.
int build_popup(MenuContext& context, Bitmap& target, int16_t& x, int16_t& y, MenuItem* items) {
  const int W = target.width;
  const int H = target.height;
  const int pitch = pitch_of(context);
  // A pop-up's rows are addressed with 16-bit signed coordinates: a menu with more items
  // than that many rows hold (about 3,000 objects in the Open menu) shows the first ones.
  const int most_items = (INT16_MAX - 1) / pitch;
  if (context.item_count > most_items) context.item_count = static_cast<uint16_t>(most_items);
  int width = context.font->glyph_width * static_cast<int>(std::strlen(items[0].text)) + 4;
  const int height = context.item_count * pitch + 1;
  int px = x < 0 ? 0 : (x > W ? W : x);
  int py = y < 0 ? 0 : (y > H ? H : y);
  if (width > W) width = W;
  if (px + width >= W) px = W - width;
  if (py + height >= H) py = H - height;  // negative for a pop-up taller than the target
  x = static_cast<int16_t>(px);
  y = static_cast<int16_t>(py);

  Bitmap& popup = context.popup;
  if (bitmap_alloc(popup, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                   target.bits_per_pixel, nullptr) != 0) {
    context.state = MENU_CLOSED;
    return -1;
  }
  const auto light = static_cast<uint8_t>(context.light_colour);
  const auto face = static_cast<uint8_t>(context.face_colour);
  const auto shadow = static_cast<uint8_t>(context.shadow_colour);
  const int16_t right = static_cast<int16_t>(width - 1);
  const int16_t bottom = static_cast<int16_t>(height - 1);
  fill_rect(popup, 0, 0, right, bottom, face);
  draw_vline(popup, 0, 0, static_cast<int16_t>(bottom - 1), light);
  draw_hline(popup, 0, static_cast<int16_t>(right - 1), 0, light);
  draw_vline(popup, right, 1, bottom, shadow);
  draw_hline(popup, 1, right, bottom, shadow);
  popup.rows[bottom][0] = light;

  int ty = 3;
  int separators = 0;
  for (int i = 0; i < context.item_count; ++i, ty += pitch) {
    MenuItem& item = items[i];
    if (item.text[0] == '-' && !(item.value & MENU_ITEM_PLAIN_TEXT)) {
      // Each further separator of the same pop-up ends one column further left, down to
      // column 1: a groove never reaches over the lit left edge.
      const int m = ty + pitch / 2;
      const auto end = static_cast<int16_t>(std::max(width - 2 - separators, 1));
      draw_hline(popup, 1, end, static_cast<int16_t>(m - 1), shadow);
      draw_hline(popup, 1, end, static_cast<int16_t>(m), light);
      item.value = 1;
      ++separators;
    } else {
      draw_text(*context.font, popup, 2, static_cast<int16_t>(ty + context.font->y_offset),
                item.text, 0);
    }
  }
  context.state = MENU_ZOOM;
  context.popup_x = x;
  context.popup_y = y;
  menu_zoom = MENU_ZOOM_START;
  return 0;
}

}  // namespace

void menu_init(MenuContext& context) {
  context = MenuContext{};
  context.open_pressed = key_open;
  context.cancel_pressed = key_cancel;
  context.select_pressed = key_select;
  context.options = 1;
}

void menu_release(MenuContext& context) {
  release_context(context.child);
  context.child = nullptr;
  context.child_active = 0;
  bitmap_free(&context.popup);
}

int32_t menu_run(MenuContext& context) {
  bool clicked = false;
  int32_t child_result = -1;
  switch (context.state) {
    case MENU_CLOSED:
      if (context.open_pressed()) {
        context.popup_x = context.pointer_x();
        context.popup_y = context.pointer_y();
        context.state = MENU_OPENING;
        context.highlight = -1;
        context.select_was_down = 0;
      }
      break;
    case MENU_OPENING:
      if (!context.open_pressed()) context.state = MENU_BUILD;
      break;
    case MENU_BUILD:
    case MENU_ZOOM:
    case MENU_SHOWN:
      if (context.child_active) {
        // Redraw this level under the sub-menu (a level still zooming is not drawn).
        if (context.state == MENU_SHOWN) {
          menu_draw(context, context.target, context.popup_x, context.popup_y, context.items);
        }
      } else {
        clicked = step_open_level(context);
      }
      break;
    case MENU_CLOSING:
      if (!context.cancel_pressed()) context.state = MENU_CLOSED;
      break;
    default:
      break;
  }

  if (context.child != nullptr) {
    if (context.child->state != MENU_CLOSED) {
      child_result = menu_run(*context.child);
      clicked = child_result >= 0;
    } else {
      // The sub-menu has closed: this level comes back beside the pointer.
      release_context(context.child);
      context.child = nullptr;
      context.child_active = 0;
      context.popup_x = static_cast<int16_t>(context.pointer_x() + context.child_dx);
      context.popup_y = static_cast<int16_t>(context.pointer_y() + context.child_dy);
    }
  }

  if (!clicked || context.highlight < 0) return -1;
  const MenuItem& item = context.items[context.highlight];
  if (item.submenu == nullptr) return context.highlight;
  if (context.child != nullptr) {
    if (child_result < 0) return context.highlight;
    return static_cast<int32_t>((static_cast<uint32_t>(child_result) << 16) |
                                static_cast<uint16_t>(context.highlight));
  }
  open_child(context, item.submenu);
  return -1;
}

int menu_draw(MenuContext& context, Bitmap* target, int16_t x, int16_t y, MenuItem* items) {
  if (context.state == MENU_CLOSING) {
    bitmap_free(&context.popup);
    return 0;
  }
  if (context.state == MENU_SHOWN) {
    bitmap_copy(*target, context.popup, x, y);
    if (context.highlight >= 0) {
      const int top = y + context.highlight_top;
      recolour_rect(*target, static_cast<int16_t>(x + 2), static_cast<int16_t>(top + 1),
                    static_cast<int16_t>(x + context.popup.width - 3),
                    static_cast<int16_t>(top + context.font->glyph_height + 1),
                    static_cast<uint8_t>(context.highlight_colour),
                    static_cast<uint8_t>(context.face_colour));
    }
    return 0;
  }
  if (context.state == MENU_BUILD) {
    if (build_popup(context, *target, x, y, items) != 0) return -1;
  }
  if (context.state == MENU_ZOOM) {
    if (menu_zoom >= SCALE_UNITY || (context.options & MENU_INSTANT)) {
      context.state = MENU_SHOWN;
      menu_zoom = SCALE_UNITY;
      bitmap_copy(*target, context.popup, x, y);
      return 0;
    }
    bitmap_copy_scaled(*target, context.popup, x, y, menu_zoom);
    menu_zoom = static_cast<int16_t>(menu_zoom + MENU_ZOOM_STEP);
  }
  return 0;
}
