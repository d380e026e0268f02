// Writes a ZOLT_INPUT script of random but repeatable input for a long run of the viewer:
// pointer wandering with and without the left button, the menu opened with the right
// button and every command of it chosen (each object of Open, each control mode, each
// shading mode, DEMO, About), menus cancelled, clicks into empty space and the 'x' and
// 'z' keys. Never Escape and never Quit: the run ends by its frame count.
//
//   soak_monkey_input SEED FRAMES OBJECTS DEMO OUTPUT
//
// OBJECTS is the length of the Open menu; DEMO is 1 when the run directory holds a DEMO.REC
// (which then plays at start-up until the first click). The recorded run must not use the
// menu, so the script always knows whether a menu is open.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Menu layout of the viewer's 6x7 font: items 11 rows apart, pop-ups at the pointer,
// pushed back inside the 320x200 picture.
constexpr int PITCH = 11;
constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;
constexpr int ROOT_ITEMS = 7;
enum Root { OPEN = 0, CONTROL = 1, RENDERING = 2, DEMO = 3, ABOUT = 4 };
constexpr int ZOOM_FRAMES = 20;  // an opened menu has finished zooming in by then

struct Random {
  uint64_t state;
  uint32_t next() {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
};

struct Script {
  FILE* out;
  long frame = 0;
  long frames;
  int x = 320, y = 100;  // driver coordinates: x 0..639, y 0..199
  int buttons = 0;
  bool demo_file = false;  // a DEMO.REC is there, so the DEMO command plays it

  bool full() const { return frame >= frames; }
  // Holds the pointer at screen column sx (driver x = 2 sx), row sy, for `hold` frames.
  void mouse(int b, int sx, int sy, int hold = 1) {
    buttons = b;
    x = 2 * sx;
    y = sy;
    std::fprintf(out, "%ld mouse %d %d %d\n", frame, b, x, y);
    frame += hold;
  }
  void key(int code) { std::fprintf(out, "%ld key %d\n", frame++, code); }
  // A press of the given button and its release, at the current place.
  void click(int b) {
    mouse(b, x / 2, y, 2);
    mouse(0, x / 2, y, 2);
  }
};

// Where a pop-up of `items` items `width` columns wide, opened at (sx, sy), ends up.
void place(int items, int width, int& sx, int& sy) {
  const int height = items * PITCH + 1;
  if (sx + width >= SCREEN_W) sx = SCREEN_W - width;
  if (sy + height >= SCREEN_H) sy = SCREEN_H - height;
}

int item_row(int top, int item) {
  return top + item * PITCH + PITCH / 2;
}

// Opens the root menu, picks an item and, for a sub-menu, one of its items.
void choose(Script& s, Random& r, int item, int sub, int sub_items) {
  int px = r.between(0, 200), py = r.between(0, 100);
  s.mouse(0, px, py, 2);
  s.mouse(2, px, py, 2);  // the right button opens the menu where it is pressed
  s.mouse(0, px, py, ZOOM_FRAMES);
  place(ROOT_ITEMS, 88, px, py);
  const int cx = px + r.between(2, 20), cy = item_row(py, item);
  s.mouse(0, cx, cy, r.between(1, 5));
  s.click(1);
  if (sub >= 0) {
    int sx = cx, sy = cy;
    place(sub_items, 100, sx, sy);  // widths differ; the column stays well inside any of them
    s.mouse(0, cx + 2, item_row(sy, sub), r.between(1, 5));
    s.click(1);
  }
  s.mouse(0, s.x / 2, s.y, r.between(2, 30));
  if (item == DEMO && s.demo_file) {
    // The command closes the menu and plays DEMO.REC; a live click ends it.
    s.mouse(0, s.x / 2, s.y, r.between(50, 400));
    s.click(1);
    return;
  }
  // The right button closes the sub-menu, then the root menu: each level stays open after a
  // choice.
  if (sub >= 0) s.click(2);
  s.click(2);
}

void wander(Script& s, Random& r) {
  const int steps = r.between(5, 60);
  const int b = r.below(3) == 0 ? 1 : 0;
  for (int i = 0; i < steps && !s.full(); ++i) {
    s.mouse(b, r.between(0, SCREEN_W - 1), r.between(0, SCREEN_H - 1), r.between(1, 8));
  }
  s.mouse(0, s.x / 2, s.y, 1);
}

void step(Script& s, Random& r, int objects) {
  switch (r.below(10)) {
    case 0:
      choose(s, r, OPEN, r.below(objects), objects);
      break;
    case 1:
      choose(s, r, CONTROL, r.below(3), 3);
      break;
    case 2:
      choose(s, r, RENDERING, r.below(3), 3);
      break;
    case 3:
      choose(s, r, r.below(8) == 0 ? DEMO : ABOUT, -1, 0);
      break;
    case 4: {  // a menu opened and cancelled
      s.mouse(2, r.between(0, SCREEN_W - 1), r.between(0, SCREEN_H - 1), 2);
      s.mouse(0, s.x / 2, s.y, r.between(1, 40));
      s.click(2);
      break;
    }
    case 5: {
      const int n = r.between(1, 30);
      for (int i = 0; i < n; ++i) s.key(r.below(2) ? 'x' : 'z');
      break;
    }
    case 6:
      s.click(1);
      break;
    default:
      wander(s, r);
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s SEED FRAMES OBJECTS DEMO OUTPUT\n", argv[0]);
    return 2;
  }
  Random r{std::strtoull(argv[1], nullptr, 10) * 2654435761ULL + 1};
  const long frames = std::strtol(argv[2], nullptr, 10);
  const int objects = std::atoi(argv[3]);
  FILE* out = std::fopen(argv[5], "w");
  if (out == nullptr || frames <= 0 || objects <= 0) {
    std::fprintf(stderr, "%s: bad arguments or cannot write %s\n", argv[0], argv[5]);
    return 2;
  }
  Script s{out, 0, frames};
  s.demo_file = std::atoi(argv[4]) != 0;
  s.mouse(0, 160, 100, 2);
  s.click(1);  // ends the demo that a DEMO.REC starts
  // The object list in order at the start, then every control and shading mode, so a short
  // run covers them all; then chance.
  for (int o = 0; o < objects; ++o) choose(s, r, OPEN, o, objects);
  for (int m = 0; m < 3; ++m) choose(s, r, CONTROL, m, 3);
  for (int m = 0; m < 3; ++m) choose(s, r, RENDERING, m, 3);
  choose(s, r, ABOUT, -1, 0);
  choose(s, r, DEMO, -1, 0);
  while (!s.full()) step(s, r, objects);
  return std::fclose(out) == 0 ? 0 : 1;
}
