// The picture script interpreter of the art maker.

#include "script.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Executes a picture script one line at a time on a single canvas. script_run reads a line, sets
// where for messages and passes the remaining words to the method for the command; that method
// draws or checks, and returns false with error set when it cannot. The art command also reads
// lines of its own from the shared stream. The first failure ends the run, so error is empty
// whenever a command starts.
struct Runner {
  const ScriptContext& context;
  std::unique_ptr<Canvas>& canvas;
  std::ifstream& in;
  std::string where;  // "path:line: "
  std::string error;

  bool fail(const std::string& message) {
    error = where + message;
    return false;
  }

  // Reads count integers from the words; false when they are not there.
  bool numbers(std::istringstream& words, std::vector<int>& out, size_t count) {
    // Reading stops at count, which leaves the rest of the line in words; text_command takes its
    // text from there.
    out.clear();
    int value;
    while (out.size() < count && words >> value) out.push_back(value);
    return out.size() == count;
  }

  std::string substitute(std::string text) {
    // The search starts again after each replacement, so a name used several times is filled in
    // everywhere. With VER=2, "V${VER}" becomes "V2".
    for (const auto& [name, value] : context.defines) {
      const std::string key = "${" + name + "}";
      for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    }
    // This only records the error and still returns the text, so the caller has to look at error
    // afterwards.
    if (text.find("${") != std::string::npos) error = where + "no value for a name in: " + text;
    return text;
  }

  // Each ink pixel becomes a square of scale x scale. With x = 10 and scale 2, column 1 covers 12
  // to 13; the - 1 is there because canvas_rect includes its corners. A byte without a glyph draws
  // nothing but still moves on by one cell. The font must be set, which text_command checks.
  void draw_text(uint8_t colour, int x, int y, int scale, const std::string& text) {
    for (unsigned char ch : text) {
      const int k = glyph_index(ch);
      for (int r = 0; k >= 0 && r < GLYPH_ROWS; ++r)
        for (int col = 0; col < GLYPH_COLUMNS; ++col)
          if (context.font->ink(k, col, r))
            canvas_rect(*canvas, x + col * scale, y + r * scale, x + (col + 1) * scale - 1,
                        y + (r + 1) * scale - 1, colour);
      x += CELL_COLUMNS * scale;
    }
  }

  bool text_command(const std::string& command, std::istringstream& words) {
    std::vector<int> n;
    const bool centred = command == "textc";
    // text takes colour, x, y and scale; textc leaves out x. The scale is therefore the last
    // number in both.
    if (!numbers(words, n, centred ? 3 : 4))
      return fail(command + " needs its numbers before the text");
    if (!context.font) return fail("text needs the font (--font)");
    std::string text;
    std::getline(words >> std::ws, text);
    text = substitute(text);
    if (!error.empty()) return false;
    const int scale = n.back();
    // The last cell's blank column does not count towards the width.
    const int width = int(text.size()) * CELL_COLUMNS * scale - scale;
    // "AB" at scale 2 is 2 * 6 * 2 - 2 = 22 wide, so on a 320-pixel canvas it starts at 149. A
    // text wider than the canvas gets a negative x and is clipped at both sides.
    const int x = centred ? (canvas->width - width) / 2 : n[1];
    draw_text(uint8_t(n[0]), x, centred ? n[1] : n[2], scale, text);
    return true;
  }

  // Consumes the script's lines up to "end". line_number is the caller's own counter, so messages
  // for later commands still name the right line.
  bool art(std::istringstream& words, int& line_number, const std::string& path) {
    std::vector<int> n;
    if (!numbers(words, n, 2)) return fail("art needs X Y");
    std::string row;
    for (int y = n[1]; std::getline(in, row); ++y) {
      where = path + ":" + std::to_string(++line_number) + ": ";
      // Tested before the characters are, since 'e' by itself is a colour.
      if (row == "end") return true;
      for (size_t i = 0; i < row.size(); ++i) {
        const char ch = row[i];
        // A dot keeps what was drawn beneath, whereas '0' paints colour 0 over it.
        if (ch == '.') continue;
        int colour = -1;
        if (ch >= '0' && ch <= '9') colour = ch - '0';
        if (ch >= 'a' && ch <= 'e') colour = ch - 'a' + 10;
        if (colour < 0) return fail(std::string("unknown art colour '") + ch + "'");
        canvas->plot(n[0] + int(i), y, uint8_t(colour));
      }
    }
    return fail("art without its end line");
  }

  // Checks the canvas as it is at this point in the script, so a require line belongs after the
  // drawing it covers.
  bool require(std::istringstream& words) {
    std::string what;
    words >> what;
    const Canvas& c = *canvas;
    if (what == "odd-size") {
      if (c.width % 2 == 0 || c.height % 2 == 0) return fail("the picture's sides must be odd");
      return true;
    }
    if (what == "colours") {
      std::vector<int> n;
      if (!numbers(words, n, 2)) return fail("require colours needs LO HI");
      // Colour 0 counts as background and passes whatever the limits are.
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          if (c.at(x, y) && (c.at(x, y) < n[0] || c.at(x, y) > n[1]))
            return fail("colour " + std::to_string(c.at(x, y)) + " at " + std::to_string(x) + "," +
                        std::to_string(y));
      return true;
    }
    if (what == "one-run-rows") {
      for (int y = 0; y < c.height; ++y) {
        int runs = 0;
        // A run starts at a nonzero pixel with 0 or the edge to its left. The row 0 3 3 5 0 has
        // one run despite its two colours, 3 0 3 has two, and an empty row has none and fails.
        for (int x = 0; x < c.width; ++x) runs += c.at(x, y) && (x == 0 || !c.at(x - 1, y));
        if (runs != 1)
          return fail("row " + std::to_string(y) + " holds " + std::to_string(runs) +
                      " runs of colour");
      }
      return true;
    }
    return fail("unknown requirement " + what);
  }

  bool shape(const std::string& command, std::istringstream& words) {
    std::vector<int> n;
    // The counts include the colour, which comes first for every shape.
    const size_t count = command == "fill" ? 1 : (command == "disc" || command == "ring") ? 4 : 5;
    if (command == "poly") {
      int v;
      while (words >> v) n.push_back(v);
      // A colour and three points make 7 numbers; an even total means that a coordinate lacks its
      // partner.
      if (n.size() < 7 || n.size() % 2 == 0)
        return fail("poly needs a colour and three or more points");
    } else if (!numbers(words, n, count)) {
      return fail(command + " needs " + std::to_string(count) + " numbers");
    }
    const uint8_t colour = uint8_t(n[0]);
    Canvas& c = *canvas;
    if (command == "fill") canvas_rect(c, 0, 0, c.width - 1, c.height - 1, colour);
    if (command == "rect") canvas_rect(c, n[1], n[2], n[3], n[4], colour);
    if (command == "frame") canvas_frame(c, n[1], n[2], n[3], n[4], colour);
    if (command == "dither") canvas_dither(c, n[1], n[2], n[3], n[4], colour);
    if (command == "line") canvas_line(c, n[1], n[2], n[3], n[4], colour);
    if (command == "disc") canvas_disc(c, n[1], n[2], n[3], colour);
    if (command == "ring") canvas_ring(c, n[1], n[2], n[3], colour);
    if (command == "poly") canvas_polygon(c, std::vector<int>(n.begin() + 1, n.end()), colour);
    return true;
  }
};

// script_run sends these names to shape. A new shape needs an entry here and a branch there: with
// the entry alone it would be accepted and draw nothing.
const char* const SHAPES[] = {"fill", "rect", "frame", "dither", "line", "poly", "disc", "ring"};

}  // namespace

bool script_run(const std::string& path, const ScriptContext& context,
                std::unique_ptr<Canvas>& canvas, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  Runner run{context, canvas, in, "", ""};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines and comments are skipped, so the numbers match the file.
    run.where = path + ":" + std::to_string(++number) + ": ";
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || command[0] == '#') continue;
    bool ok = true;
    if (command == "size") {
      std::vector<int> n;
      // A later size command replaces the canvas with a blank one of the new size.
      ok = run.numbers(words, n, 2) && n[0] > 0 && n[1] > 0 && n[0] <= 4096 && n[1] <= 4096;
      if (ok)
        canvas = std::make_unique<Canvas>(n[0], n[1]);
      else
        run.fail("size needs a width and a height from 1 to 4096");
    } else if (!canvas) {
      // Commands use the canvas without testing it, so none may run before size.
      ok = run.fail("the script must begin with size");
    } else if (command == "text" || command == "textc") {
      ok = run.text_command(command, words);
    } else if (command == "art") {
      ok = run.art(words, number, path);
    } else if (command == "require") {
      ok = run.require(words);
    } else if (std::find(std::begin(SHAPES), std::end(SHAPES), command) != std::end(SHAPES)) {
      ok = run.shape(command, words);
    } else {
      ok = run.fail("unknown command " + command);
    }
    if (!ok) {
      error = run.error;
      return false;
    }
  }
  // Reached when the file holds nothing but blank lines and comments.
  if (!canvas) {
    error = path + ": empty script";
    return false;
  }
  return true;
}
