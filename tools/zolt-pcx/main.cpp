// zolt-pcx: converts the viewer's PCX pictures to PNG and back. PCX files read through the
// viewer's own loader; PNG files through libpng. Indices are kept as they are; true-colour
// pictures are mapped onto the GEO system palette.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/pcx.h"
#include "pcx_write.h"
#include "platform/mem.h"
#include "png_io.h"
#include "system_palette.h"

namespace {

// Converts one picture per run, in the direction named by the first argument. Either way the
// picture is held as one byte per pixel with a 768-byte RGB palette, the form both encoders take.
// Going to PNG, the loaded indices pass straight through; coming from PNG, they are copied from an
// indexed file or chosen pixel by pixel by nearest. Messages go to stderr, and a failure ends with
// status 1.
const char USAGE[] =
    "usage: zolt-pcx to-png IN.pcx OUT.png\n"
    "       zolt-pcx from-png IN.png OUT.pcx\n"
    "\n"
    "to-png    writes an indexed PNG with the picture's own palette and the same indices\n"
    "from-png  writes a 256-colour PCX (version 5, 8 bits, run-length encoded). An indexed\n"
    "          PNG keeps its indices and palette; a true-colour PNG is mapped to the\n"
    "          nearest colour of the GEO system palette, and its transparent pixels\n"
    "          (alpha below 128) become colour 0\n";

// Returns the exit status, so a caller can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "zolt-pcx: %s\n", message.c_str());
  return 1;
}

// Each text continues a sentence that to_png starts with the file name. Codes without a case of
// their own share the default text.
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
  // On success the pixels belong to this function, which must give them back with mem_free.
  const int code = load_pcx(in, &pixels, &width, &height, nullptr, palette);
  if (code != 0) return fail(std::string(in) + " " + pcx_error(code));
  std::string error;
  const bool ok = png_write_indexed(out, pixels, width, height, palette, error);
  // Freed before ok is looked at, so a failed write releases them too.
  mem_free(pixels);
  return ok ? 0 : fail(error);
}

// The nearest opaque colour: entries 1 to 255, ties to the lower entry.
uint8_t nearest(const uint8_t* rgba, const uint8_t palette[768]) {
  int best = 1;
  // A negative distance means that no entry has been compared yet, so entry 1 is always taken
  // first.
  long best_distance = -1;
  for (int i = 1; i < 256; ++i) {
    long d = 0;
    for (int c = 0; c < 3; ++c) {
      const long delta = long(rgba[c]) - palette[3 * i + c];
      d += delta * delta;
    }
    // Strictly less, so of two equally near entries the lower one stays.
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
  if (png.width > 65535 || png.height > 65535)
    return fail(std::string(in) + " is too large for a PCX picture");
  const size_t count = size_t(png.width) * size_t(png.height);
  std::vector<uint8_t> indices(count);
  uint8_t palette[768] = {};
  if (png.indexed) {
    indices = png.pixels;
    // A PNG palette may hold fewer than 256 colours: 16 of them fill 48 bytes, and the rest stay
    // zero from the initialiser.
    std::memcpy(palette, png.palette.data(), std::min<size_t>(png.palette.size(), 768));
  } else {
    // The palette has to be filled before the loop, because nearest searches it and the same bytes
    // go into the file.
    geo_system_palette_8bit(palette);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* rgba = &png.pixels[4 * i];
      // Alpha 127 gives index 0 and alpha 128 a match. As nearest never returns 0, that index
      // marks transparent pixels only.
      indices[i] = rgba[3] < 128 ? 0 : nearest(rgba, palette);
    }
  }
  return write_bytes(out, pcx_encode(indices.data(), png.width, png.height, palette)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc == 4 && !std::strcmp(argv[1], "to-png")) return to_png(argv[2], argv[3]);
  if (argc == 4 && !std::strcmp(argv[1], "from-png")) return from_png(argv[2], argv[3]);
  std::fputs(USAGE, stderr);
  return 1;
}
