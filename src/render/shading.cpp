// Shading of the draw list: pass 1 computes shade levels from the normals, pass 2 turns
// levels into palette indices by adding the ramp base of each polygon's colour.

#include "render/render_internal.h"
#include "render/wrap32.h"

using namespace wrap32;

int32_t shade_level(int32_t nx, int32_t ny, int32_t nz, int32_t top) {
  // The light shines along (1, 1, 1); d * d / (3 * s) is the squared cosine.
  const int32_t d = wrap_sub(0, wrap_add(wrap_add(nx, ny), nz));
  if (d <= 0) return 0;
  const int32_t s = wrap_add(wrap_add(wrap_mul(nx, nx), wrap_mul(ny, ny)), wrap_mul(nz, nz));
  const int32_t lit = wrap_mul(d, wrap_mul(top, d));
  return s == 0 ? lit : wrap_div(lit, wrap_mul(3, s));
}

int32_t render_shade_levels(const RenderContext& context) {
  if (context.palette_active && context.active_palette) return context.active_palette->levels;
  return DEFAULT_SHADE_LEVELS;
}

namespace {

void shade_gouraud(Polygon& p, int32_t levels) {
  const uint16_t k = vertex_count_of(p);
  if (p.colour == 0) {
    for (uint16_t i = 0; i < k; ++i) p.shades[i] = 0;
    return;
  }
  const int32_t top = (p.flags & POLY_HALF_BRIGHT) ? (levels >> 1) - 1 : levels - 1;
  const int16_t(*normals)[3] = p.object->rotated_normals;
  for (uint16_t i = 0; i < k; ++i) {
    const int16_t* n = normals[p.indices[i]];
    p.shades[i] = static_cast<uint8_t>(k <= 2 ? levels >> 1 : shade_level(n[0], n[1], n[2], top));
  }
}

}  // namespace

void FaceTurn::load(const int32_t (*fixed)[4]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = static_cast<int16_t>(fixed[r][c]);
  }
}

int32_t FaceTurn::level(const Polygon& p, int32_t top) {
  used = true;
  if (p.object != object) {
    object = p.object;
    transform_prepare_fixed_of(p.object->transform);
    load(object->transform.fixed);
  }
  int32_t turned[3];
  for (int c = 0; c < 3; ++c) {
    const int32_t s =
        wrap_add(wrap_add(wrap_mul(p.normal[0], m[0][c]), wrap_mul(p.normal[1], m[1][c])),
                 wrap_mul(p.normal[2], m[2][c]));
    turned[c] = static_cast<int16_t>(s >> 14);
  }
  return shade_level(turned[0], turned[1], turned[2], top);
}

void shade_polygon_level(Polygon& p, int32_t levels, int32_t& carried, FaceTurn& turn) {
  if (p.flags & POLY_FIXED_COLOUR) return;
  if (p.flags & POLY_GOURAUD) {
    shade_gouraud(p, levels);
  } else if (p.flags & POLY_PHONG) {
    p.shades[0] = static_cast<uint8_t>(p.colour == 0 ? 0 : levels >> 1);
  } else if (p.flags & POLY_DETAIL) {
    p.shades[0] = static_cast<uint8_t>(carried);
  } else {
    carried = p.vertex_count <= 2 ? levels >> 1 : turn.level(p, levels - 1);
    if (p.flags & POLY_HALF_BRIGHT) carried >>= 1;
    p.shades[0] = static_cast<uint8_t>(carried);
  }
}

// Levels become palette indices, colour * L + level modulo 256; colour 0 is index 0.
void shade_polygon_index(Polygon& p, int32_t levels) {
  const uint8_t base = static_cast<uint8_t>(wrap_mul(p.colour, levels));
  const uint8_t colour = static_cast<uint8_t>(p.colour);
  if (p.flags & POLY_FIXED_COLOUR) {
    p.shades[0] = colour;
  } else if (p.flags & POLY_PHONG) {
    // The Phong fill multiplies the ramp number by the level count itself.
    p.shades[0] = p.vertex_count >= 3 ? colour : static_cast<uint8_t>(p.shades[0] + base);
  } else {
    const uint16_t k = (p.flags & POLY_GOURAUD) ? vertex_count_of(p) : 1;
    for (uint16_t i = 0; i < k; ++i) {
      p.shades[i] = p.colour == 0 ? 0 : static_cast<uint8_t>(p.shades[i] + base);
    }
  }
}

// Pass 1 over every entry, in the order of entry, then pass 2 when a palette is selected.
void shade_entries(const RenderContext& context, const DrawListEntry* entries, int32_t count) {
  const int32_t levels = render_shade_levels(context);
  int32_t carried = 0;  // read only by a detail polygon entered without its parent
  FaceTurn turn;
  for (int32_t e = 0; e < count; ++e)
    shade_polygon_level(*entries[e].polygon, levels, carried, turn);
  if (!context.palette_active) return;
  for (int32_t e = 0; e < count; ++e) shade_polygon_index(*entries[e].polygon, levels);
}
