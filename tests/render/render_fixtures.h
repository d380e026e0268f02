#pragma once
// Fixtures of the renderer's tests: a bitmap with guard bytes around its pixels and
// builders for hand-made clip polygons.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/bitmap.h"
#include "render/clip.h"

// A width x height bitmap of index 0 inside a margin of guard bytes on every side.
struct GuardedBitmap {
  static constexpr int GUARD = 256;
  static constexpr uint8_t GUARD_VALUE = 0xA5;
  std::vector<uint8_t> storage;
  std::vector<uint8_t*> rows;
  Bitmap bitmap;

  GuardedBitmap(int width, int height)
      : storage(static_cast<size_t>(width) * height + 2 * GUARD, GUARD_VALUE), rows(height) {
    for (int i = 0; i < width * height; ++i) storage[GUARD + i] = 0;
    for (int y = 0; y < height; ++y) rows[y] = storage.data() + GUARD + y * width;
    bitmap.width = static_cast<uint16_t>(width);
    bitmap.height = static_cast<uint16_t>(height);
    bitmap.bits_per_pixel = 8;
    bitmap.pixels = storage.data() + GUARD;
    bitmap.rows = rows.data();
  }
  uint8_t at(int x, int y) const { return rows[y][x]; }
  bool guards_intact() const {
    const size_t inner = storage.size() - 2 * GUARD;
    for (int i = 0; i < GUARD; ++i) {
      if (storage[i] != GUARD_VALUE || storage[GUARD + inner + i] != GUARD_VALUE) return false;
    }
    return true;
  }
  int count(uint8_t colour) const {
    int n = 0;
    for (size_t i = 0; i < storage.size() - 2 * GUARD; ++i) n += storage[GUARD + i] == colour;
    return n;
  }
};

struct ScreenPoint {
  int32_t x, y;
  int32_t value = 0;
};

// A clip polygon of screen points (4 fraction bits) with per-vertex values.
inline ClipPolygon screen_polygon(std::initializer_list<ScreenPoint> points) {
  ClipPolygon q{};
  for (const ScreenPoint& p : points) {
    ClipVertex& v = q.vertices[q.count++];
    v.x = p.x;
    v.y = p.y;
    v.value = p.value;
  }
  return q;
}
