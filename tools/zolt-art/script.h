#pragma once
// The picture scripts of assets/art: a few drawing commands, one a line, that the art
// maker runs onto a canvas. The commands (colours are palette entries):
//
//   size W H                      the canvas, filled with colour 0
//   fill C                        the whole canvas
//   rect C X0 Y0 X1 Y1            filled rectangle, corners inclusive
//   frame C X0 Y0 X1 Y1           rectangle outline
//   dither C X0 Y0 X1 Y1          every other pixel of the rectangle
//   line C X0 Y0 X1 Y1            line, both ends drawn
//   poly C X Y X Y ...            filled polygon
//   disc C X Y R / ring C X Y R   filled circle / circle outline
//   text C X Y SCALE words...     the project font, each pixel SCALE x SCALE
//   textc C Y SCALE words...      the same, centred across the canvas
//   art X Y                       text art until a line "end": '.' keeps the pixel,
//                                 '0'-'9' and 'a'-'e' paint colours 0 to 14
//   require one-run-rows          the picture must hold one run of non-zero pixels per row
//   require colours LO HI         every pixel must be 0 or within LO..HI
//   require odd-size              both sides odd, so that the centre is a pixel
//
// '#' starts a comment; ${NAME} in a text is replaced by a value given to the maker.

#include <map>
#include <memory>
#include <string>

#include "canvas.h"
#include "glyphs.h"

struct ScriptContext {
  const Glyphs* font = nullptr;
  std::map<std::string, std::string> defines;
};

// Runs the script at path; false with a message naming the line.
bool script_run(const std::string& path, const ScriptContext& context,
                std::unique_ptr<Canvas>& canvas, std::string& error);
