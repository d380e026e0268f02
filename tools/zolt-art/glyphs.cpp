// Reading the font source.

#include "glyphs.h"

#include <fstream>
#include <set>

// Parses the source in one pass, with the last element of out.rows as the glyph being filled: a
// marker line opens a new one and each row line is appended to it. Counts and duplicates are
// checked once the file has been read. After a failure, out can hold the glyphs read so far.
bool glyphs_read(const std::string& path, Glyphs& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  out.rows.clear();
  std::string line;
  int number = 0;
  auto where = [&] { return path + ":" + std::to_string(number) + ": "; };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // The number of glyphs read gives the next character, so a skipped or repeated marker fails
      // here. The first must be "[32]"; text after the bracket is ignored.
      const int expected = 32 + int(out.rows.size());
      if (line.compare(0, std::to_string(expected).size() + 2,
                       "[" + std::to_string(expected) + "]") != 0) {
        error = where() + "expected the glyph of character " + std::to_string(expected);
        return false;
      }
      out.rows.emplace_back();
      continue;
    }
    if (out.rows.empty() || out.rows.back().size() == GLYPH_ROWS) {
      error = where() + "a glyph row outside a glyph, or an eighth row";
      return false;
    }
    if (line.size() != GLYPH_COLUMNS || line.find_first_not_of("#.") != std::string::npos) {
      error = where() + "a glyph row is 5 characters of '#' and '.'";
      return false;
    }
    out.rows.back().push_back(line);
  }
  if (out.rows.size() != 95) {
    error = path + ": " + std::to_string(out.rows.size()) +
            " glyphs, expected 95 (characters 32 to 126)";
    return false;
  }
  std::set<std::vector<std::string>> seen;
  for (size_t k = 0; k < out.rows.size(); ++k) {
    // A marker does not check the glyph before it, so one with too few rows is found here.
    if (out.rows[k].size() != GLYPH_ROWS) {
      error = path + ": the glyph of character " + std::to_string(32 + k) + " does not have 7 rows";
      return false;
    }
    if (!seen.insert(out.rows[k]).second) {
      error =
          path + ": the glyph of character " + std::to_string(32 + k) + " repeats an earlier one";
      return false;
    }
  }
  return true;
}
