// Drawing the sorted draw list: each polygon into a clip polygon with the attributes its
// shading needs, through the clipper (near plane in view space, then the screen edges),
// into one of the fills and, for outlined polygons, the outline.
//
// On the worker pool the list is drawn in batches. Each polygon of a batch is clipped and
// projected once, by whichever worker comes to it; then the screen is cut into bands of
// rows and each band is drawn by one worker, every polygon of the batch in list order,
// clipped to the band's rows. A pixel belongs to one band, so it sees the polygons in the
// order of the whole list and ends with the value the single-threaded drawing gives it.
// While the bands of one batch are drawn, the next batch is set up.

#include "render/render_internal.h"
#include "render/thread_pool.h"

void project_clip_polygon(RenderContext& context, ClipPolygon& polygon) {
  if (polygon.count < 3) return;
  for (uint16_t i = 0; i < polygon.count && i < MAX_CLIP_VERTICES; ++i) {
    ClipVertex& v = polygon.vertices[i];
    const int32_t in[1][3] = {{v.x, v.y, v.z}};
    int32_t out[1][2] = {{v.x, v.y}};
    project_points(out, in, context.focal_x, context.focal_y, context.view_centre_x,
                   context.view_centre_y, clip_window.z_near, 1);
    v.x = out[0][0];
    v.y = out[0][1];
  }
}

namespace {

enum class FillMode : uint8_t { flat, gouraud, phong };

FillMode fill_mode(uint16_t flags) {
  if (flags & POLY_GOURAUD) return FillMode::gouraud;
  if (flags & POLY_PHONG) return FillMode::phong;
  return FillMode::flat;
}

uint16_t vertices_of(const Polygon& p) {
  return p.vertex_count < MAX_POLYGON_VERTICES ? p.vertex_count : MAX_POLYGON_VERTICES;
}

void load_shape(const Polygon& p, uint16_t k, FillMode mode, ClipPolygon& shape) {
  const Object3D& o = *p.object;
  const bool view_space = p.clip_state & CLIP_NEAR;
  for (uint16_t i = 0; i < k; ++i) {
    ClipVertex& v = shape.vertices[i];
    const uint16_t j = p.indices[i];
    if (view_space) {
      v.x = o.view_vertices[j][0];
      v.y = o.view_vertices[j][1];
      v.z = o.view_vertices[j][2];
    } else {
      v.x = o.screen_points[j][0];
      v.y = o.screen_points[j][1];
    }
    if (mode == FillMode::gouraud) v.value = p.shades[i];
    if (mode == FillMode::phong) {
      v.nx = o.rotated_normals[j][0];
      v.ny = o.rotated_normals[j][1];
      v.nz = o.rotated_normals[j][2];
    }
  }
  if (mode != FillMode::gouraud) shape.vertices[0].value = p.shades[0];
  shape.count = k;
}

// The polygon as the fills take it: loaded, clipped and projected into shape.
void shape_polygon(RenderContext& context, const Polygon& p, ClipPolygon& shape,
                   ClipScratch& scratch) {
  const FillMode mode = fill_mode(p.flags);
  load_shape(p, vertices_of(p), mode, shape);
  const uint16_t attributes = mode == FillMode::gouraud ? CLIP_VALUE
                              : mode == FillMode::phong ? CLIP_NORMAL
                                                        : 0;
  if (p.clip_state & CLIP_NEAR) {
    clip_polygon_with(scratch, shape, CLIP_NEAR | attributes);
    project_clip_polygon(context, shape);
    clip_polygon_with(scratch, shape, CLIP_SCREEN_EDGES | attributes);
  } else if (p.clip_state != 0) {
    clip_polygon_with(scratch, shape, CLIP_SCREEN_EDGES | attributes);
  }
}

int32_t phong_levels(const RenderContext& context) {
  return context.active_palette ? context.active_palette->levels : DEFAULT_SHADE_LEVELS;
}

template <bool Banded>
void fill(RenderContext& context, FillMode mode, const ClipPolygon& shape, RowBand band) {
  Bitmap& target = *context.target;
  if (shape.vertices[0].value == 0 || mode == FillMode::flat) {
    // colour 0 is drawn flat, whatever the mode
    if constexpr (Banded) {
      fill_flat_rows(target, shape, band);
    } else {
      fill_flat(target, shape);
    }
  } else if (mode == FillMode::phong) {
    if constexpr (Banded) {
      fill_phong_rows(target, phong_levels(context), shape, band);
    } else {
      fill_phong(target, phong_levels(context), shape);
    }
  } else {
    if constexpr (Banded) {
      fill_gouraud_rows(target, shape, band);
    } else {
      fill_gouraud(target, shape);
    }
  }
}

// The whole outline is the band of every row.
template <bool Banded>
void outline(RenderContext& context, const ClipPolygon& shape, uint8_t colour, RowBand band) {
  Bitmap& target = *context.target;
  draw_outline_rows(target, shape, colour, Banded ? band : RowBand{0, target.height});
}

// Fills the shape and draws its outline as the polygon's flags ask.
template <bool Banded>
void paint(RenderContext& context, const Polygon& p, const ClipPolygon& shape, RowBand band) {
  const FillMode mode = fill_mode(p.flags);
  if (vertices_of(p) < 3) {
    // lines, in the colour of the first value
    outline<Banded>(context, shape, static_cast<uint8_t>(shape.vertices[0].value), band);
    return;
  }
  if (p.flags & POLY_OUTLINE) {
    if (!(p.flags & POLY_NO_FILL)) fill<Banded>(context, mode, shape, band);
    outline<Banded>(context, shape, 0, band);  // outlines are always index 0
    return;
  }
  fill<Banded>(context, mode, shape, band);
}

// A polygon of one vertex is a pixel, drawn only when the vertex lies inside the window.
bool point_inside(const Polygon& p) {
  return p.clip_state == 0;
}

void draw_point(Bitmap& target, const Polygon& p) {
  const int32_t* point = p.object->screen_points[p.indices[0]];
  target.rows[point[1] >> 4][point[0] >> 4] = p.shades[0];
}

// --- Drawing in bands on the worker pool.

constexpr int32_t SETUP_BLOCK = 32;

// One polygon of a batch, clipped and projected, and the rows it can touch.
struct Shaped {
  const Polygon* polygon;
  ClipPolygon shape;
};

struct BandedDraw {
  RenderContext* context;
  int32_t count;    // entries of the draw list
  int32_t batch;    // entries a batch
  int32_t batches;  // in drawing order, farthest first
  int32_t band_rows;
  int32_t setup_batch, draw_batch;  // this job's, or -1
  int32_t band_count;
  WorkCounter setup_blocks, bands;
  Shaped shaped[2][MAX_DRAW_BATCH];
  int16_t first_row[2][MAX_DRAW_BATCH], last_row[2][MAX_DRAW_BATCH];  // empty when last < first
  ClipScratch scratch[MAX_RENDER_THREADS];
};

BandedDraw banded;

int32_t batch_size(int32_t batch) {
  const int32_t left = banded.count - batch * banded.batch;
  return left < banded.batch ? left : banded.batch;
}

void shape_entry(int32_t batch, int32_t slot, int worker) {
  RenderContext& c = *banded.context;
  const int32_t drawn = batch * banded.batch + slot;  // 0 for the farthest polygon
  const Polygon& p = *c.draw_list[banded.count - 1 - drawn].polygon;
  Shaped& s = banded.shaped[batch & 1][slot];
  int16_t& first = banded.first_row[batch & 1][slot];
  int16_t& last = banded.last_row[batch & 1][slot];
  s.polygon = &p;
  if (p.vertex_count == 1) {
    first = 1;
    last = 0;
    if (point_inside(p))
      first = last = static_cast<int16_t>(p.object->screen_points[p.indices[0]][1] >> 4);
    return;
  }
  shape_polygon(c, p, s.shape, banded.scratch[worker]);
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (uint16_t i = 0; i < s.shape.count; ++i) {
    const int32_t y = s.shape.vertices[i].y;
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
  if (s.shape.count == 0) {
    first = 1;
    last = 0;
    return;
  }
  // A shape lies inside the window, whose rows fit 16 bits.
  first = static_cast<int16_t>(top >> 4);
  last = static_cast<int16_t>(bottom >> 4);
}

void draw_band(int32_t batch, int32_t band_index) {
  RenderContext& c = *banded.context;
  const RowBand band{band_index * banded.band_rows, (band_index + 1) * banded.band_rows};
  const int16_t* first = banded.first_row[batch & 1];
  const int16_t* last = banded.last_row[batch & 1];
  const Shaped* shaped = banded.shaped[batch & 1];
  const int32_t n = batch_size(batch);
  for (int32_t i = 0; i < n; ++i) {
    if (first[i] >= band.end_row || last[i] < band.first_row || last[i] < first[i]) continue;
    const Polygon& p = *shaped[i].polygon;
    if (p.vertex_count == 1) {
      draw_point(*c.target, p);
    } else {
      paint<true>(c, p, shaped[i].shape, band);
    }
  }
}

void banded_job(void*, int worker) {
  if (banded.setup_batch >= 0) {
    const int32_t n = batch_size(banded.setup_batch);
    for (int32_t block; (block = banded.setup_blocks.take()) * SETUP_BLOCK < n;) {
      const int32_t end = (block + 1) * SETUP_BLOCK < n ? (block + 1) * SETUP_BLOCK : n;
      for (int32_t i = block * SETUP_BLOCK; i < end; ++i)
        shape_entry(banded.setup_batch, i, worker);
    }
  }
  if (banded.draw_batch >= 0) {
    for (int32_t b; (b = banded.bands.take()) < banded.band_count;) draw_band(banded.draw_batch, b);
  }
}

void draw_banded(RenderContext& context) {
  banded.context = &context;
  banded.count = context.draw_count;
  const int32_t batch = render_split.draw_batch;
  banded.batch = batch < 1 ? 1 : batch > MAX_DRAW_BATCH ? MAX_DRAW_BATCH : batch;
  banded.batches = (context.draw_count + banded.batch - 1) / banded.batch;
  banded.band_rows = render_split.band_rows < 1 ? 1 : render_split.band_rows;
  banded.band_count = (context.target->height + banded.band_rows - 1) / banded.band_rows;
  // Job k sets up batch k and draws batch k - 1.
  for (int32_t k = 0; k <= banded.batches; ++k) {
    banded.setup_batch = k < banded.batches ? k : -1;
    banded.draw_batch = k - 1;
    banded.setup_blocks.reset();
    banded.bands.reset();
    thread_pool_run(banded_job, nullptr);
  }
}

}  // namespace

void draw_polygon(RenderContext& context, Polygon& p) {
  shape_polygon(context, p, clip_buffer, clip_scratch);
  paint<false>(context, p, clip_buffer, {});
}

void render_draw(RenderContext& context) {
  if (!context.target) return;
  render_set_clip_window(context);
  if (thread_pool_size() > 1 && context.draw_count >= render_split.banded_draw_min) {
    draw_banded(context);
    return;
  }
  Bitmap& target = *context.target;
  for (int32_t i = context.draw_count - 1; i >= 0; --i) {
    Polygon& p = *context.draw_list[i].polygon;
    if (p.vertex_count == 1) {
      if (point_inside(p)) draw_point(target, p);
      continue;
    }
    draw_polygon(context, p);
  }
}
