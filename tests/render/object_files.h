/*
 * Builds two object files as strings and writes such strings to disk. Both generators write a
 * header, then the vertices, then polygons that name vertices by position, so the order of the
 * vertex loops fixes the numbering the polygon loops rely on. The torus counts its vertices from
 * 0, the ball from 1.
 */
#pragma once
// Object files for the renderer's tests, generated as text, faces turning counter-clockwise
// seen from outside: a torus of quads in GEO
// (colours 1..15, every fourth quad with a detail triangle, some outlined) and a ball of
// quads in GEM.

#include <cmath>
#include <cstdio>
#include <string>

inline std::string torus_geo(int around, int across) {
  std::string text = "3DG1 " + std::to_string(around * across) + "\n";
  char line[96];
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      const double a = i * 6.283185307179586 / around, b = j * 6.283185307179586 / across;
      const double r = 3 + std::cos(b);
      std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", r * std::cos(a), std::sin(b),
                    r * std::sin(a));
      text += line;
    }
  }
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      // The remainders close both circles. With around 4 and across 3, i = 3 and j = 2 give p =
      // 11, q = 2, p1 = 9 and q1 = 0.
      const int p = i * across + j, q = ((i + 1) % around) * across + j;
      const int p1 = i * across + (j + 1) % across,
                q1 = ((i + 1) % around) * across + (j + 1) % across;
      // For p = 10 this is 1 + 10 + 32 = 43.
      const int colour = 1 + (p % 15) + (p % 7 == 3 ? 0x20 : 0);  // 0x20: outlined
      // The minus sign on the colour announces details: here one triangle of colour 3 over three
      // of the quad's own corners.
      if (p % 4 == 0) {
        std::snprintf(line, sizeof line, "4 %d %d %d %d -%d 1 3 %d %d %d 3\n", p, p1, q1, q, colour,
                      p, q1, q);
      } else {
        std::snprintf(line, sizeof line, "4 %d %d %d %d %d\n", p, p1, q1, q, colour);
      }
      text += line;
    }
  }
  return text + "0\n";
}

// A ball of rings x segments quads between two poles.
inline std::string ball_gem(int rings, int segments) {
  const int vertices = 2 + (rings - 1) * segments;
  const int polygons = rings * segments;
  std::string text = std::to_string(vertices) + " " + std::to_string(polygons) + " " +
                     std::to_string(polygons * 4) + "\n";
  char line[96];
  // The poles come first and so take numbers 1 and 2; the rings follow from 3.
  text += "0 1 0\n0 -1 0\n";
  for (int r = 1; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const double a = r * 3.141592653589793 / rings, b = s * 6.283185307179586 / segments;
      std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", std::sin(a) * std::cos(b), std::cos(a),
                    std::sin(a) * std::sin(b));
      text += line;
    }
  }
  auto at = [&](int r, int s) {  // 1-based
    if (r == 0) return 1;
    if (r == rings) return 2;
    // The remainder lets callers pass s + 1 at the seam: with 8 segments at(1, 8) is 3 again, and
    // at(2, 3) is 14.
    return 3 + (r - 1) * segments + (s % segments);
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // In the first and last rows two corners would be the same pole, so these are triangles.
      if (r == 0) {
        std::snprintf(line, sizeof line, "3 %d %d %d\n", at(0, 0), at(1, s), at(1, s + 1));
      } else if (r == rings - 1) {
        std::snprintf(line, sizeof line, "3 %d %d %d\n", at(r, s), at(rings, 0), at(r, s + 1));
      } else {
        std::snprintf(line, sizeof line, "4 %d %d %d %d\n", at(r, s), at(r + 1, s),
                      at(r + 1, s + 1), at(r, s + 1));
      }
      text += line;
    }
  }
  return text;
}

inline bool write_text_file(const char* path, const std::string& text) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the test so that the file is closed even after a short write; its own
  // failure also counts, as buffered data may only reach the disk there.
  return std::fclose(file) == 0 && ok;
}
