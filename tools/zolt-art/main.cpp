// zolt-art: makes the viewer's pictures from the text sources in assets/. Every picture is
// a 256-colour PCX carrying the GEO system palette; the output depends on nothing but the
// sources, so a build reproduces it byte for byte.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "gfx2d/pcx.h"
#include "glyphs.h"
#include "pcx_write.h"
#include "platform/mem.h"
#include "script.h"
#include "system_palette.h"

namespace {

// Three commands share this program: main picks one by its name and argument count, and each
// returns the exit status. The two drawing commands fill a Canvas, from the font source or through
// script_run, and hand it to save, which adds the palette and writes the PCX. The checksum command
// goes the other way and loads a finished PCX.
const char USAGE[] =
    "usage: zolt-art font FONT.txt OUT.pcx\n"
    "       zolt-art picture SCRIPT.txt OUT.pcx [--font FONT.txt] [--define NAME=VALUE]...\n"
    "       zolt-art checksum PICTURE.pcx [HEADER.h]\n"
    "\n"
    "font      draws the 95 glyphs of the font source into one strip, 6 pixels a cell\n"
    "picture   runs a picture script (the commands are listed in tools/zolt-art/script.h)\n"
    "checksum  prints the start-up check sum of a picture: each pixel times the number\n"
    "          of pixels after it, summed modulo 2^32; with HEADER.h, writes it there as\n"
    "          the constant ABOUT_PICTURE_BUILT_CHECKSUM instead\n";

// An index among the interface colours of the system palette; the pixels around the ink stay 0, as
// the canvas starts.
constexpr uint8_t FONT_INK = 3;

// Returns the exit status, so a command can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "zolt-art: %s\n", message.c_str());
  return 1;
}

// write_bytes prints its own message, so callers turn false into status 1 without calling fail.
bool save(const Canvas& canvas, const std::string& path) {
  uint8_t palette[768];
  geo_system_palette_8bit(palette);
  return write_bytes(path, pcx_encode(canvas.pixels.data(), canvas.width, canvas.height, palette));
}

int make_font(const char* source, const char* out) {
  Glyphs glyphs;
  std::string error;
  if (!glyphs_read(source, glyphs, error)) return fail(error);
  // The strip is 570 x 7. Character 'A' is glyph 33, so its cell starts at column 198; the sixth
  // column of each cell stays blank.
  Canvas strip(95 * CELL_COLUMNS, GLYPH_ROWS);
  for (int k = 0; k < 95; ++k)
    for (int r = 0; r < GLYPH_ROWS; ++r)
      for (int c = 0; c < GLYPH_COLUMNS; ++c)
        if (glyphs.ink(k, c, r)) strip.plot(k * CELL_COLUMNS + c, r, FONT_INK);
  return save(strip, out) ? 0 : 1;
}

// main passes the arguments from the script path on, at least two of them, so options start at
// index 2.
int make_picture(int argc, char** argv) {
  const char* source = argv[0];
  const char* out = argv[1];
  ScriptContext context;
  Glyphs glyphs;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    // An option that comes last, without its value, fails this test and ends as an unknown option.
    if (option == "--font" && i + 1 < argc) {
      if (!glyphs_read(argv[++i], glyphs, error)) return fail(error);
      // The context keeps only the address, so glyphs must live until script_run has returned.
      context.font = &glyphs;
    } else if (option == "--define" && i + 1 < argc) {
      const std::string definition = argv[++i];
      // The first '=' splits the definition, so the value may be empty or hold further '=' signs.
      const size_t equals = definition.find('=');
      if (equals == std::string::npos || equals == 0) return fail("--define takes NAME=VALUE");
      context.defines[definition.substr(0, equals)] = definition.substr(equals + 1);
    } else {
      return fail("unknown option " + option);
    }
  }
  std::unique_ptr<Canvas> canvas;
  if (!script_run(source, context, canvas, error)) return fail(error);
  // script_run succeeds only once a size command has made the canvas, so it is not null here.
  return save(*canvas, out) ? 0 : 1;
}

int checksum(const char* path, const char* header) {
  uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  const int code = load_pcx(path, &pixels, &width, &height, nullptr, nullptr);
  if (code != 0)
    return fail(std::string("cannot load ") + path + " (PCX code " + std::to_string(code) + ")");
  // The cast comes before the product because two 16-bit sides could overflow an int.
  const uint32_t count = uint32_t(width) * height;
  uint32_t sum = 0;
  // Unsigned arithmetic gives the modulo 2^32. Pixels 5, 6, 7 sum to 5 * 2 + 6 * 1 + 7 * 0 = 16,
  // so the last pixel never counts.
  for (uint32_t i = 0; i < count; ++i) sum += pixels[i] * (count - 1 - i);
  mem_free(pixels);
  if (!header) {
    std::printf("%u\n", sum);
    return 0;
  }
  const std::string text =
      "#pragma once\n"
      "// Made by zolt-art from the About picture: the check sum that start-up compares with.\n"
      "#include <cstdint>\n"
      "constexpr uint32_t ABOUT_PICTURE_BUILT_CHECKSUM = " +
      std::to_string(sum) + "u;\n";
  return write_bytes(header, std::vector<uint8_t>(text.begin(), text.end())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc == 4 && !std::strcmp(argv[1], "font")) return make_font(argv[2], argv[3]);
  if (argc >= 4 && !std::strcmp(argv[1], "picture")) return make_picture(argc - 2, argv + 2);
  if ((argc == 3 || argc == 4) && !std::strcmp(argv[1], "checksum"))
    return checksum(argv[2], argc == 4 ? argv[3] : nullptr);
  std::fputs(USAGE, stderr);
  return 1;
}
