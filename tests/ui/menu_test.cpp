// Pop-up menu: geometry, opening, zoom, choices, sub-menus, dragging, scrolling and
// out-of-memory, driven through the context's callbacks with a hand-made 6x7 font.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/mem.h"

namespace {

// Input of the current step, read by the callbacks as the frame loop's would be.
uint8_t input_buttons = 0;
int16_t input_x = 0;
int16_t input_y = 0;
int16_t right_alone() {
  return input_buttons == 2;
}
int16_t left_alone() {
  return input_buttons == 1;
}
int16_t pointer_column() {
  return input_x;
}
int16_t pointer_row() {
  return input_y;
}

constexpr uint8_t LIGHT = 4, FACE = 5, SHADOW = 6, HIGHLIGHT = 7;
constexpr int16_t SHOWN_X = 100, SHOWN_Y = 50;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_before = mem_live_blocks();
    // Each glyph cell has a 4x5 block of set pixels, so texts are visible in colour 0.
    ASSERT_EQ(bitmap_alloc(font, 570, 7, 8, nullptr), 0);
    std::memset(font.pixels, 0, 570 * 7);
    for (int y = 1; y < 6; ++y)
      for (int x = 0; x < 570; ++x) font.rows[y][x] = (x % 6) >= 1 && (x % 6) <= 4;
    font.glyph_width = 6;
    font.glyph_height = 7;
    ASSERT_EQ(bitmap_alloc(target, 320, 200, 8, nullptr), 0);
    bitmap_clear(target);
    build_tables(20);
    menu_init(menu);
    menu.font = &font;
    menu.item_count = 7;
    menu.items = &root[1];
    menu.highlight = -1;
    menu.light_colour = LIGHT;
    menu.face_colour = FACE;
    menu.shadow_colour = SHADOW;
    menu.highlight_colour = HIGHLIGHT;
    menu.open_pressed = right_alone;
    menu.cancel_pressed = right_alone;
    menu.select_pressed = left_alone;
    menu.pointer_x = pointer_column;
    menu.pointer_y = pointer_row;
    menu.target = &target;
    input_buttons = 0;
  }
  void TearDown() override {
    mem_fail_at(0);
    menu_release(menu);
    bitmap_free(&font);
    bitmap_free(&target);
    EXPECT_EQ(mem_live_blocks(), live_before);
  }

  // The frame loop's tables: root, control-mode, rendering and an Open menu of n objects.
  void build_tables(int objects) {
    control = {{"", 3, nullptr},
               {"See Object  ", 0, nullptr},
               {"Flying Skate", 0, nullptr},
               {"Cockpit", 0, nullptr}};
    rendering = {{"", 3, nullptr},
                 {"Lambert Shading", 0, nullptr},
                 {"Gouraud Shading", 0, nullptr},
                 {"Phong Shading", 0, nullptr}};
    names.assign(objects, std::vector<char>(16));
    open = {{"", objects, nullptr}};
    for (int i = 0; i < objects; ++i) {
      std::snprintf(names[i].data(), 16, i == 0 ? "OBJ%02d.GEO   " : "OBJ%02d.GEO", i);
      open.push_back({names[i].data(), 0, nullptr});
    }
    root = {{"", 7, nullptr},
            {"Open         >", 0, open.data()},
            {"Control Mode >", 0, control.data()},
            {"Rendering    >", 0, rendering.data()},
            {"DEMO", 0, nullptr},
            {"About", 0, nullptr},
            {"-", 1, nullptr},
            {"Quit", 0, nullptr}};
  }

  // One frame: the background is redrawn, then the menu steps.
  int32_t step(uint8_t buttons, int16_t x, int16_t y) {
    input_buttons = buttons;
    input_x = x;
    input_y = y;
    bitmap_clear(target);
    return menu_run(menu);
  }
  // Right press and release at (x, y), then the build frame.
  void open_at(int16_t x, int16_t y) {
    step(2, x, y);
    step(0, x, y);
    step(0, x, y);
  }
  // Opened at (x, y) and zoomed in until shown.
  void show_at(int16_t x, int16_t y) {
    open_at(x, y);
    for (int i = 0; i < 17; ++i) step(0, x, y);
    ASSERT_EQ(menu.state, MENU_SHOWN);
  }
  // Left press and release at (x, y); the result of the release frame.
  int32_t click(int16_t x, int16_t y) {
    step(1, x, y);
    return step(0, x, y);
  }
  uint8_t at(int x, int y) const { return target.rows[y][x]; }
  // True when the first and last row and column of the target all hold drawn pixels.
  bool edges_touched() const {
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < 320; ++x) top |= at(x, 0) != 0, bottom |= at(x, 199) != 0;
    for (int y = 0; y < 200; ++y) left |= at(0, y) != 0, right |= at(319, y) != 0;
    return top && bottom && left && right;
  }

  long live_before = 0;
  Font font;
  Bitmap target;
  MenuContext menu;
  std::vector<MenuItem> root, control, rendering, open;
  std::vector<std::vector<char>> names;
};

TEST_F(MenuTest, PopupSizeFollowsFirstTextAndItemCount) {
  struct Case {
    const char* name;
    MenuItem* header;
    int width, height;
  };
  const Case cases[] = {{"main", nullptr, 88, 78},
                        {"control", control.data(), 76, 34},
                        {"rendering", rendering.data(), 94, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.header != nullptr) {
      menu.items = c.header + 1;
      menu.item_count = static_cast<uint16_t>(c.header->value);
    }
    menu.options |= MENU_INSTANT;
    menu.state = MENU_BUILD;
    menu.popup_x = 10;
    menu.popup_y = 20;
    step(0, 10, 20);
    EXPECT_EQ(menu.state, MENU_SHOWN);
    EXPECT_EQ(menu.popup.width, c.width);
    EXPECT_EQ(menu.popup.height, c.height);
    // Panel: lit top and left, shadowed bottom and right, corners as built.
    const int r = 10 + c.width - 1, b = 20 + c.height - 1;
    EXPECT_EQ(at(10, 20), LIGHT);
    EXPECT_EQ(at(r - 1, 20), LIGHT);
    EXPECT_EQ(at(r, 20), FACE);
    EXPECT_EQ(at(r, 21), SHADOW);
    EXPECT_EQ(at(10, b), LIGHT);
    EXPECT_EQ(at(11, b), SHADOW);
    EXPECT_EQ(at(r, b), SHADOW);
    EXPECT_EQ(at(9, 20), 0);
    EXPECT_EQ(at(r + 1, b), 0);
    EXPECT_EQ(at(10, b + 1), 0);
    // First text starts at column 2, row 3 (glyph pixels in colour 0 on the face).
    EXPECT_EQ(at(12, 23), FACE);
    EXPECT_EQ(at(13, 24), 0);
    menu_release(menu);
    menu.state = MENU_CLOSED;
  }
}

TEST_F(MenuTest, OpensOnReleaseAtPressPointClampedIntoTarget) {
  struct Case {
    int16_t x, y, popup_x, popup_y;
  };
  const Case cases[] = {{50, 40, 50, 40},
                        {231, 121, 231, 121},
                        {232, 122, 232, 122},
                        {300, 190, 232, 122},
                        {319, 199, 232, 122}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    step(2, c.x, c.y);
    EXPECT_EQ(menu.state, MENU_OPENING);
    step(2, 10, 10);  // still held, pointer moved: nothing yet
    EXPECT_EQ(menu.state, MENU_OPENING);
    EXPECT_EQ(menu.popup.pixels, nullptr);
    step(0, 10, 10);
    EXPECT_EQ(menu.state, MENU_BUILD);
    step(0, c.popup_x, c.popup_y);
    EXPECT_EQ(menu.state, MENU_ZOOM);
    EXPECT_EQ(menu.popup_x, c.popup_x);
    EXPECT_EQ(menu.popup_y, c.popup_y);
    menu_release(menu);
    menu.state = MENU_CLOSED;
  }
}

TEST_F(MenuTest, ZoomsOverSeventeenFramesThenShows) {
  open_at(SHOWN_X, SHOWN_Y);  // the build frame draws the first zoom frame
  EXPECT_EQ(menu_zoom, 17);
  // Divisor 10 draws the pop-up 12.8 times as large about the screen centre: it reaches
  // every edge of the target.
  EXPECT_TRUE(edges_touched());
  for (int frame = 2; frame <= 17; ++frame) {
    step(0, SHOWN_X, SHOWN_Y);
    ASSERT_EQ(menu.state, MENU_ZOOM) << frame;
  }
  EXPECT_EQ(menu_zoom, 129);
  step(0, SHOWN_X, SHOWN_Y);
  EXPECT_EQ(menu.state, MENU_SHOWN);
  EXPECT_EQ(menu_zoom, 128);
  EXPECT_EQ(at(SHOWN_X, SHOWN_Y), LIGHT);
  EXPECT_FALSE(edges_touched());
}

TEST_F(MenuTest, LeftReleaseChoosesTheItemUnderThePointer) {
  struct Case {
    const char* name;
    int row;  // pointer row inside the pop-up
    int32_t result;
  };
  const Case cases[] = {{"Quit", 70, 6},       {"Quit last row", 75, 6}, {"Quit next row", 76, -1},
                        {"separator", 60, -1}, {"DEMO", 34, 3},          {"About", 45, 4},
                        {"gap", 10, -1},       {"above", -1, -1}};
  for (bool zooming : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (zooming ? " zooming" : " shown"));
      if (zooming) {
        open_at(SHOWN_X, SHOWN_Y);
      } else {
        show_at(SHOWN_X, SHOWN_Y);
      }
      const auto y = static_cast<int16_t>(SHOWN_Y + c.row);
      EXPECT_EQ(step(1, SHOWN_X + 5, y), -1);  // the press chooses nothing
      EXPECT_EQ(step(0, SHOWN_X + 5, y), c.result);
      EXPECT_EQ(menu.state, zooming ? MENU_ZOOM : MENU_SHOWN);
      menu_release(menu);
      menu.state = MENU_CLOSED;
    }
  }
}

TEST_F(MenuTest, HighlightRecoloursTheFaceOfOneBand) {
  show_at(SHOWN_X, SHOWN_Y);
  step(0, SHOWN_X + 5, SHOWN_Y + 37);  // DEMO, band rows 34..42, top 33
  ASSERT_EQ(menu.highlight, 3);
  ASSERT_EQ(menu.highlight_top, 33);
  const int top = SHOWN_Y + 33, left = SHOWN_X + 2, right = SHOWN_X + 88 - 3;
  for (int y : {top + 1, top + 8}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(at(left - 1, y), FACE);
    EXPECT_EQ(at(left, y), HIGHLIGHT);
    EXPECT_EQ(at(right, y), HIGHLIGHT);
    EXPECT_EQ(at(right + 1, y), FACE);
  }
  EXPECT_EQ(at(left, top), FACE);
  EXPECT_EQ(at(left, top + 9), FACE);
  EXPECT_EQ(at(left + 2, top + 4), 0);  // glyph pixels keep their colour
}

TEST_F(MenuTest, SubMenuOpensAtPointerAndReportsBothIndices) {
  show_at(SHOWN_X, SHOWN_Y);
  EXPECT_EQ(click(SHOWN_X, SHOWN_Y + 15), -1);  // "Control Mode >"
  ASSERT_NE(menu.child, nullptr);
  EXPECT_EQ(menu.child_active, 1);
  EXPECT_EQ(menu.child->state, MENU_SHOWN);
  EXPECT_EQ(menu.child->popup_x, SHOWN_X);
  EXPECT_EQ(menu.child->popup_y, SHOWN_Y + 15);
  EXPECT_EQ(menu.child->popup.width, 76);
  EXPECT_EQ(at(SHOWN_X, SHOWN_Y + 15), LIGHT);
  // "Cockpit" is item 2 of the sub-menu; both levels stay open.
  EXPECT_EQ(click(SHOWN_X + 3, SHOWN_Y + 15 + 25), 2 * 65536 + 1);
  EXPECT_EQ(menu.state, MENU_SHOWN);
  ASSERT_NE(menu.child, nullptr);
  EXPECT_EQ(menu.child->state, MENU_SHOWN);
  EXPECT_EQ(click(SHOWN_X + 3, SHOWN_Y + 15 + 3), 0 * 65536 + 1);  // "See Object"
}

TEST_F(MenuTest, RightPressClosesOnlyTheSubMenuThenMainFollows) {
  show_at(SHOWN_X, SHOWN_Y);
  click(SHOWN_X, SHOWN_Y + 15);
  ASSERT_NE(menu.child, nullptr);
  step(2, SHOWN_X + 20, SHOWN_Y + 45);
  EXPECT_EQ(menu.child->state, MENU_CLOSING);
  EXPECT_EQ(menu.child->popup.pixels, nullptr);
  EXPECT_EQ(menu.state, MENU_SHOWN);
  step(0, SHOWN_X + 20, SHOWN_Y + 45);
  EXPECT_EQ(menu.child->state, MENU_CLOSED);
  EXPECT_EQ(menu.popup_x, SHOWN_X);  // not yet moved
  step(0, SHOWN_X + 20, SHOWN_Y + 45);
  EXPECT_EQ(menu.child, nullptr);
  EXPECT_EQ(menu.child_active, 0);
  EXPECT_EQ(menu.state, MENU_SHOWN);
  EXPECT_EQ(menu.popup_x, SHOWN_X + 20);  // moved by the pointer's travel
  EXPECT_EQ(menu.popup_y, SHOWN_Y + 30);
  step(0, SHOWN_X + 20, SHOWN_Y + 45);
  EXPECT_EQ(at(SHOWN_X + 20, SHOWN_Y + 30), LIGHT);
}

TEST_F(MenuTest, PopupIsDraggedByThePointer) {
  show_at(SHOWN_X, SHOWN_Y);
  struct Move {
    int16_t x, y, popup_x, popup_y;
  };
  const Move moves[] = {
      {80, 60, 80, 50},     // left of the left edge: dragged left
      {168, 60, 80, 50},    // on x + w: stays
      {200, 60, 112, 50},   // right of it: dragged right
      {150, 127, 112, 50},  // last row: stays
      {150, 150, 112, 73},  // below the bottom: the pointer stays on the last row
      {150, 30, 112, 30},   // above the top: dragged up
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.x << "," << m.y);
    step(0, m.x, m.y);
    EXPECT_EQ(menu.popup_x, m.popup_x);
    EXPECT_EQ(menu.popup_y, m.popup_y);
    EXPECT_EQ(at(m.popup_x, m.popup_y), LIGHT);
  }
}

TEST_F(MenuTest, TallSubMenuShowsItsLastItemsAndScrolls) {
  show_at(10, 10);
  EXPECT_EQ(click(10, 15), -1);  // "Open         >" with 20 objects: 221 rows
  ASSERT_NE(menu.child, nullptr);
  MenuContext& open_menu = *menu.child;
  EXPECT_EQ(open_menu.popup.height, 221);
  EXPECT_EQ(open_menu.popup_y, 200 - 221);  // bottom row on the screen's last row
  struct Frame {
    int16_t y, popup_y;
  };
  const Frame frames[] = {{100, -21}, {15, -16},  {15, -11},  {15, -6},   {15, -1},  {15, 0},
                          {0, 0},     {190, -10}, {190, -20}, {190, -21}, {199, -21}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << f.y << " -> " << f.popup_y);
    step(0, 12, f.y);
    EXPECT_EQ(open_menu.popup_y, f.popup_y);
  }
  // The last object is chosen near the bottom: item 19 at rows 210..218 of the pop-up.
  EXPECT_EQ(click(12, 199 - 5), 19 * 65536 + 0);
}

TEST_F(MenuTest, SeparatorsAreGroovesAndNeverChosen) {
  MenuItem items[] = {{"", 6, nullptr},
                      {"Alpha ", 0, nullptr},
                      {"-", 0, nullptr},
                      {"Beta", 0, nullptr},
                      {"--", 0, nullptr},
                      {"Gamma", 0, nullptr},
                      {"-A.GEO", MENU_ITEM_PLAIN_TEXT, nullptr}};
  menu.items = items + 1;
  menu.item_count = 6;
  show_at(SHOWN_X, SHOWN_Y);
  const int width = 6 * 6 + 4;
  struct Groove {
    int item, last_column;
  };
  for (const Groove g : {Groove{1, width - 2}, Groove{3, width - 3}}) {
    SCOPED_TRACE(g.item);
    EXPECT_EQ(items[1 + g.item].value, 1);
    const int m = SHOWN_Y + 3 + g.item * 11 + 5;
    EXPECT_EQ(at(SHOWN_X + 1, m - 1), SHADOW);
    EXPECT_EQ(at(SHOWN_X + 1, m), LIGHT);
    EXPECT_EQ(at(SHOWN_X + g.last_column, m - 1), SHADOW);
    EXPECT_EQ(at(SHOWN_X + g.last_column, m), LIGHT);
    EXPECT_EQ(at(SHOWN_X + g.last_column + 1, m - 1),
              g.last_column + 1 == width - 1 ? SHADOW : FACE);
    EXPECT_EQ(at(SHOWN_X + g.last_column + 1, m), g.last_column + 1 == width - 1 ? SHADOW : FACE);
    EXPECT_EQ(click(SHOWN_X + 5, static_cast<int16_t>(SHOWN_Y + g.item * 11 + 5)), -1);
  }
  EXPECT_EQ(click(SHOWN_X + 5, SHOWN_Y + 2 * 11 + 5), 2);
  // An object's name that begins with '-' is drawn as text and can be chosen.
  EXPECT_EQ(items[6].value, MENU_ITEM_PLAIN_TEXT);
  EXPECT_EQ(at(SHOWN_X + 2 + 1, SHOWN_Y + 5 * 11 + 3 + 1), 0);  // a set pixel of its first glyph
  EXPECT_EQ(click(SHOWN_X + 5, SHOWN_Y + 5 * 11 + 5), 5);
}

TEST_F(MenuTest, GroovesStopShorteningAtColumnOne) {
  // 40 separators under a 6-character text: from the 38th on a groove would end left of
  // column 1, over the lit edge and then (ends wrapping round) far past the pop-up's row.
  std::vector<MenuItem> items = {{"", 41, nullptr}, {"Alpha ", 0, nullptr}};
  for (int i = 0; i < 40; ++i) items.push_back({"-", 0, nullptr});
  menu.items = items.data() + 1;
  menu.item_count = 41;
  show_at(SHOWN_X, SHOWN_Y);
  const Bitmap& popup = menu.popup;
  ASSERT_EQ(popup.width, 40);
  for (int s : {36, 37, 39}) {
    SCOPED_TRACE(s);
    const int m = 3 + (1 + s) * 11 + 5;
    EXPECT_EQ(popup.rows[m - 1][0], LIGHT);
    EXPECT_EQ(popup.rows[m][0], LIGHT);
    EXPECT_EQ(popup.rows[m - 1][1], SHADOW);
    EXPECT_EQ(popup.rows[m][1], LIGHT);
    EXPECT_EQ(popup.rows[m][2], s == 36 ? LIGHT : FACE);
  }
}

TEST_F(MenuTest, PopupAllocationFailureClosesAndCanBeRetried) {
  // Fails the pixels, then the row table, of the pop-up picture.
  for (long n : {1L, 2L}) {
    SCOPED_TRACE(n);
    step(2, SHOWN_X, SHOWN_Y);
    step(0, SHOWN_X, SHOWN_Y);
    mem_fail_at(n);
    EXPECT_EQ(step(0, SHOWN_X, SHOWN_Y), -1);
    mem_fail_at(0);
    EXPECT_EQ(menu.state, MENU_CLOSED);
    EXPECT_EQ(menu.popup.pixels, nullptr);
    EXPECT_EQ(at(SHOWN_X, SHOWN_Y), 0);
    EXPECT_EQ(at(0, 0), 0);
  }
  show_at(SHOWN_X, SHOWN_Y);
  EXPECT_EQ(at(SHOWN_X, SHOWN_Y), LIGHT);
}

TEST_F(MenuTest, SubMenuOutOfMemoryIgnoresTheClickUntilRetried) {
  show_at(SHOWN_X, SHOWN_Y);
  // 1: the child context; 2 and 3: its pop-up picture.
  for (long n : {1L, 2L, 3L}) {
    SCOPED_TRACE(n);
    step(1, SHOWN_X, SHOWN_Y + 15);
    mem_fail_at(n);
    EXPECT_EQ(step(0, SHOWN_X, SHOWN_Y + 15), -1);
    mem_fail_at(0);
    step(0, SHOWN_X, SHOWN_Y + 15);  // a failed child is released by the next step
    EXPECT_EQ(menu.child, nullptr);
    EXPECT_EQ(menu.child_active, 0);
    EXPECT_EQ(menu.state, MENU_SHOWN);
  }
  EXPECT_EQ(click(SHOWN_X, SHOWN_Y + 15), -1);
  ASSERT_NE(menu.child, nullptr);
  EXPECT_EQ(menu.child->state, MENU_SHOWN);
}

TEST(MenuDefaults, KeyboardControlsConsumeTheWaitingKey) {
  headless_reset();
  MenuContext context;
  menu_init(context);
  EXPECT_EQ(context.state, MENU_CLOSED);
  EXPECT_EQ(context.options, 1);
  struct Case {
    const char* name;
    int16_t (*control)();
    int key;  // -1: none waiting
    int16_t pressed;
  };
  const Case cases[] = {
      {"open, m", context.open_pressed, 'm', 1},
      {"open, M", context.open_pressed, 'M', 0},
      {"cancel, Escape", context.cancel_pressed, 27, 1},
      {"cancel, m", context.cancel_pressed, 'm', 0},
      {"select, 10", context.select_pressed, 10, 1},
      {"select, Enter", context.select_pressed, 13, 0},
      {"select, nothing", context.select_pressed, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.key >= 0) headless_push_key(c.key);
    EXPECT_EQ(c.control(), c.pressed);
    EXPECT_EQ(key_available(), 0);
  }
}

// More items than 16-bit rows can hold (the Open menu of a folder of thousands of objects):
// the pop-up shows as many as fit, and its last item can be chosen.
TEST_F(MenuTest, AMenuTallerThanSixteenBitRowsShowsTheItemsThatFit) {
  constexpr int FIT = (32767 - 1) / 11;
  for (int count : {FIT, FIT + 1, 6000, 65535}) {
    SCOPED_TRACE(count);
    std::vector<MenuItem> items = {{"", count, nullptr}};
    for (int i = 0; i < count; ++i) items.push_back({"A.GEO", MENU_ITEM_PLAIN_TEXT, nullptr});
    menu.items = items.data() + 1;
    menu.item_count = static_cast<uint16_t>(count);
    show_at(SHOWN_X, SHOWN_Y);
    EXPECT_EQ(menu.item_count, FIT);
    EXPECT_EQ(menu.popup.height, FIT * 11 + 1);
    EXPECT_EQ(menu.popup.rows[menu.popup.height - 1][1], SHADOW);
    // The pointer at the bottom scrolls the pop-up up to its last item.
    for (int i = 0; i < 2000 && menu.popup_y + menu.popup.height > 200; ++i) step(0, 12, 199);
    EXPECT_EQ(click(12, 199 - 5), FIT - 1);
    step(2, 12, 199);  // closed again for the next count
    step(0, 12, 199);
    ASSERT_EQ(menu.state, MENU_CLOSED);
  }
}

}  // namespace
