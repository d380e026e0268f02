#pragma once
// The font source: 95 glyphs of 5 x 7 pixels, read from the text art of assets/font.

#include <string>
#include <vector>

constexpr int GLYPH_COLUMNS = 5;  // drawn columns; the cell adds one blank column
constexpr int GLYPH_ROWS = 7;
constexpr int CELL_COLUMNS = 6;

struct Glyphs {
  // rows[k][r] is row r of character 32 + k, GLYPH_COLUMNS characters of '#' or '.'.
  std::vector<std::vector<std::string>> rows;
  bool ink(int k, int column, int row) const {
    return rows[size_t(k)][size_t(row)][size_t(column)] == '#';
  }
};

// Reads and checks the source: every character from 32 to 126 once, in order, each with
// 7 rows of 5 columns, no two alike. False with a message naming the line.
bool glyphs_read(const std::string& path, Glyphs& out, std::string& error);
// The glyph of a byte; bytes outside 32..126 have none (-1).
inline int glyph_index(unsigned char c) {
  return c >= 32 && c <= 126 ? c - 32 : -1;
}
