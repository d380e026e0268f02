// zolt-pcx: converts the viewer's PCX pictures to PNG and back. PCX files read through the
// viewer's own loader; PNG files through libpng. Indices are kept as they are; true-colour
// pictures are mapped onto the GEO system palette.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "gfx2d/pcx.h"
#include "pcx_write.h"
#include "platform/mem.h"
#include "png_io.h"
#include "system_palette.h"

namespace {

// Parses a subcommand with its two file names, then runs to_png or from_png, whose result becomes
// the exit status. One direction hands the loader's pixels and palette to the PNG writer; the
// other reads a PNG, settles on one index per pixel and a 768-byte palette, and passes both to
// pcx_encode and write_bytes. Failures end in status 1 with a message on stderr.
const CommandLine LINE{
    "zolt-pcx",
    "zolt-pcx converts the ZOLT viewer's PCX pictures to PNG and back, for changing the art.",
    "to-png keeps the picture's indices and its own palette. from-png writes a 256-colour PCX\n"
    "(version 5, 8 bits, run-length encoded): an indexed PNG keeps its indices and palette, a\n"
    "true-colour PNG is mapped to the nearest colour of the GEO system palette, and its\n"
    "pixels of alpha below 128 to colour 0, which pictures leave transparent.\n"
    "\n"
    "The viewer checks its About picture, about.pcx: a changed one stops it at the start\n"
    "with a line saying so (exit status 1). The pointer, cockpit and font may be changed.\n"
    "\n"
    "The pictures are members of zolt.qav, which zolt-qav extracts and replaces. Examples:\n"
    "  zolt-pcx to-png cockpit.pcc cockpit.png\n"
    "  zolt-pcx from-png cockpit.png cockpit.pcc\n"
    "See zolt-pcx(1)."};

// Returns the exit status as well, so a caller can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "zolt-pcx: %s\n", message.c_str());
  return 1;
}

// Each text completes a sentence that begins with the file name, as to_png joins them. Call it
// with a non-zero code, since 0 would fall into the default text.
const char* pcx_error(int code) {
  switch (code) {
    case 1:
      return "cannot be opened";
    case 2:
      return "is shorter than a PCX header";
    case 3:
      return "does not have 8 bits per pixel";
    case 4:
      return "is not a ZSoft PCX file of version 5";
    case 5:
      return "has no 256-colour palette block at its end";
    default:
      return "is empty, damaged or larger than its data";
  }
}

int to_png(const char* in, const char* out) {
  uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  uint8_t palette[768];
  const int code = load_pcx(in, &pixels, &width, &height, nullptr, palette);
  if (code != 0) return fail(std::string(in) + " " + pcx_error(code));
  std::string error;
  const bool ok = png_write_indexed(out, pixels, width, height, palette, error);
  // The pixels came from load_pcx and are released with mem_free whether or not the PNG was
  // written; the error text lives in its own string, so it can still be reported afterwards.
  mem_free(pixels);
  return ok ? 0 : fail(error);
}

// The nearest opaque colour: entries 1 to 255, ties to the lower entry.
uint8_t nearest(const uint8_t* rgba, const uint8_t palette[768]) {
  // Entry 0 is skipped because it stands for transparent: an opaque black pixel must get a visible
  // entry, even if 0 holds the same black.
  int best = 1;
  // -1 marks that nothing has been compared yet. Real distances run from 0 to 3 x 255 x 255 =
  // 195075, so they cannot be mistaken for it.
  long best_distance = -1;
  for (int i = 1; i < 256; ++i) {
    long d = 0;
    for (int c = 0; c < 3; ++c) {
      const long delta = long(rgba[c]) - palette[3 * i + c];
      d += delta * delta;
    }
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return uint8_t(best);
}

int from_png(const char* in, const char* out) {
  PngPicture png;
  std::string error;
  if (!png_read(in, png, error)) return fail(error);
  // A PCX header holds its dimensions in 16-bit fields, so a larger side could not be recorded.
  if (png.width > 65535 || png.height > 65535)
    return fail(std::string(in) + " is too large for a PCX picture");
  const size_t count = size_t(png.width) * size_t(png.height);
  std::vector<uint8_t> indices(count);
  uint8_t palette[768] = {};
  if (png.indexed) {
    indices = png.pixels;
    // A PNG palette may have fewer than 256 entries: 16 colours fill 48 bytes and the rest stay
    // zero, which is black. The limit of 768 keeps the copy inside the array.
    std::memcpy(palette, png.palette.data(), std::min<size_t>(png.palette.size(), 768));
  } else {
    // The 8-bit form is needed because PNG components run from 0 to 255; a 6-bit 32 becomes 128 |
    // 2 = 130, and 63 becomes 255.
    geo_system_palette_8bit(palette);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* rgba = &png.pixels[4 * i];
      // Alpha 127 gives index 0 and alpha 128 gives an entry from 1 to 255, so transparent and
      // opaque pixels never share an index.
      indices[i] = rgba[3] < 128 ? 0 : nearest(rgba, palette);
    }
  }
  // write_bytes prints its own message, so this returns 1 without going through fail.
  return write_bytes(out, pcx_encode(indices.data(), png.width, png.height, palette)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command, in, out;
  const int parsed = command_line_parse(LINE, argc, argv, [&](CLI::App& app) {
    app.require_subcommand(1);
    // Both subcommands store into the same in and out; that works because exactly one of them must
    // be given.
    for (const char* name : {"to-png", "from-png"}) {
      const bool to_png = name[0] == 't';
      CLI::App* sub = app.add_subcommand(
          name, to_png ? "writes an indexed PNG with the picture's own palette and indices"
                       : "writes a 256-colour PCX picture from a PNG");
      sub->add_option("IN", in, to_png ? "the PCX picture" : "the PNG picture")->required();
      sub->add_option("OUT", out, to_png ? "the PNG to write" : "the PCX picture to write")
          ->required();
    }
    // Runs once parsing is complete, when the list of subcommands holds the one that was chosen.
    app.final_callback([&app, &command] { command = app.get_subcommands().at(0)->get_name(); });
  });
  if (parsed != COMMAND_LINE_RUN) return parsed;
  return command == "to-png" ? to_png(in.c_str(), out.c_str()) : from_png(in.c_str(), out.c_str());
}
