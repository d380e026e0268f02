// Assimp's scene to the mesh stream: corners merged by position, and a colour for every face
// from, in this order, the --colour option (the default colour, painted by the viewer), the
// material's texture, the vertex colours, the material's colour, or the default grey.

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>

#include "import/colour_match.h"
#include "import/import_steps.h"
#include "import/mesh_stream.h"
#include "import/scene_up.h"
#include "import/texture.h"
#include "model/loader.h"
#include "platform/dos_file.h"

namespace {

// Subdivision stops once this share of the textured faces or fewer show more than one colour.
constexpr double MIXED_FACES_ACCEPTED = 0.05;
constexpr int32_t MAX_SUBDIVISION = 8;

// Where a mesh's face colours come from.
enum ColourSource { FIXED, TEXTURE, VERTEX_COLOURS };

struct MeshColour {
  ColourSource source;
  uint32_t colour;  // FIXED: a colour of the stream, or MESH_STREAM_DEFAULT_COLOUR
  ImportTexture* texture;
  unsigned uv_channel;
  int32_t subdivision;
};

// A material's texture, decoded the first time a mesh uses it.
struct MaterialTexture {
  bool tried;
  int result;
  unsigned uv_channel;
  ImportTexture texture;
};

struct Reader {
  const aiScene* scene;
  const ImportOptions* options;
  MeshStreamBuilder* out;
  ImportReport* report;                    // the textures that could not be read
  ImportBuffer<MaterialTexture> textures;  // one per material
  TextureCache pictures;                   // the pictures they name, each decoded once
  bool linear_colours;  // glTF keeps colours in linear light, other formats as they show
  int64_t spare_polygons, spare_vertices;  // what subdivision may add within the limits
  // Working lists of the face being read.
  ImportBuffer<int32_t> corners;           // the stream's vertices
  ImportBuffer<uint32_t> sources;          // the mesh's own vertex of each corner
  ImportBuffer<int32_t> merged;            // the stream's vertex of each of the mesh's own, or -1
  ImportBuffer<LinearRgb> vertex_colours;  // the mesh's vertex colours in linear light
  // The last positions merged: formats that give every corner a vertex of its own (OBJ as
  // Assimp reads it) list the corners of neighbouring faces one after the other.
  struct Recent {
    Vec3d p;
    int32_t v;
  } recent[4];
  unsigned next_recent;
};

// The points of a triangle a face's colour is sampled at, as weights of its corners: the ten
// inner points of the grid that cuts each side in six. Fewer, evenly placed points can all
// fall on one colour of a regular pattern (the squares of a checkerboard) and hide the rest.
constexpr int SAMPLES = 10;
constexpr float SAMPLE_WEIGHTS[SAMPLES][3] = {
    {4 / 6.0f, 1 / 6.0f, 1 / 6.0f}, {1 / 6.0f, 4 / 6.0f, 1 / 6.0f}, {1 / 6.0f, 1 / 6.0f, 4 / 6.0f},
    {3 / 6.0f, 2 / 6.0f, 1 / 6.0f}, {3 / 6.0f, 1 / 6.0f, 2 / 6.0f}, {2 / 6.0f, 3 / 6.0f, 1 / 6.0f},
    {1 / 6.0f, 3 / 6.0f, 2 / 6.0f}, {2 / 6.0f, 1 / 6.0f, 3 / 6.0f}, {1 / 6.0f, 2 / 6.0f, 3 / 6.0f},
    {2 / 6.0f, 2 / 6.0f, 2 / 6.0f}};

struct Uv {
  float u, v;
};

struct ColourSum {
  double r = 0, g = 0, b = 0;
  int32_t n = 0;
  void add(LinearRgb c) {
    r += c.r;
    g += c.g;
    b += c.b;
    ++n;
  }
  // The average as a colour of the stream; -1 when out of memory.
  int64_t colour(MeshStreamBuilder& out) const {
    if (n == 0) return MESH_STREAM_DEFAULT_COLOUR;
    return mesh_stream_colour(
        out, {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n)});
  }
};

LinearRgb stored_colour(const Reader& reader, float r, float g, float b) {
  if (reader.linear_colours) return {r, g, b};
  return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b)};
}

Uv uv_at(const aiMesh& mesh, unsigned channel, unsigned vertex) {
  const aiVector3D& t = mesh.mTextureCoords[channel][vertex];
  return {t.x, t.y};
}

// The sample point w of triangle (a, b, c) on the texture.
int64_t sample_texel(const ImportTexture& texture, const float w[3], Uv a, Uv b, Uv c) {
  return texture_texel(texture, w[0] * a.u + w[1] * b.u + w[2] * c.u,
                       w[0] * a.v + w[1] * b.v + w[2] * c.v);
}

// The texture's colours at the sample points of triangle (a, b, c), added to sum.
void sample_triangle(const ImportTexture& texture, Uv a, Uv b, Uv c, ColourSum& sum) {
  for (const auto& w : SAMPLE_WEIGHTS)
    sum.add(texture_colour(texture, sample_texel(texture, w, a, b, c)));
}

// True when every sample point of triangle (a, b, c) is nearest to one GEO colour.
bool uniform_triangle(ImportTexture& texture, Uv a, Uv b, Uv c) {
  const int first = texture_geo_colour(texture, sample_texel(texture, SAMPLE_WEIGHTS[0], a, b, c));
  for (int k = 1; k < SAMPLES; ++k) {
    if (texture_geo_colour(texture, sample_texel(texture, SAMPLE_WEIGHTS[k], a, b, c)) != first)
      return false;
  }
  return true;
}

// Texture coordinates of point (i, j) of a triangle cut n x n: i steps toward b, j toward c.
Uv grid_uv(Uv a, Uv b, Uv c, int i, int j, int n) {
  const float wb = static_cast<float>(i) / static_cast<float>(n);
  const float wc = static_cast<float>(j) / static_cast<float>(n);
  const float wa = 1.0f - wb - wc;
  return {wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v};
}

// Calls visit(a, b, c) for each of the n x n triangles of a triangle cut n times along each
// side, as grid points (i, j): n(n+1)/2 pointing like the triangle, the others between them.
template <typename Visit>
void for_each_small_triangle(int n, Visit visit) {
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i + j < n; ++i) {
      visit(i, j, i + 1, j, i, j + 1);
      if (i + j + 1 < n) visit(i + 1, j, i + 1, j + 1, i, j + 1);
    }
  }
}

// True when at most MIXED_FACES_ACCEPTED of a textured mesh's triangles (there are `triangles`),
// cut n x n, show more than one GEO colour at their sample points; the count stops as soon as
// there are too many.
bool few_mixed(const aiMesh& mesh, const MeshColour& colour, int n, int64_t triangles) {
  const auto allowed =
      static_cast<int64_t>(MIXED_FACES_ACCEPTED * static_cast<double>(triangles * n * n));
  int64_t mixed = 0;
  for (unsigned f = 0; f < mesh.mNumFaces && mixed <= allowed; ++f) {
    const aiFace& face = mesh.mFaces[f];
    for (unsigned k = 1; k + 1 < face.mNumIndices; ++k) {
      const Uv a = uv_at(mesh, colour.uv_channel, face.mIndices[0]);
      const Uv b = uv_at(mesh, colour.uv_channel, face.mIndices[k]);
      const Uv c = uv_at(mesh, colour.uv_channel, face.mIndices[k + 1]);
      for_each_small_triangle(n, [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        mixed += !uniform_triangle(*colour.texture, grid_uv(a, b, c, i0, j0, n),
                                   grid_uv(a, b, c, i1, j1, n), grid_uv(a, b, c, i2, j2, n));
      });
    }
  }
  return mixed <= allowed;
}

// How finely a textured mesh's triangles are cut so that its faces show the texture: the
// first of 1, 2, 4, 8 at which few faces still mix colours, as far as the limits allow.
int32_t choose_subdivision(Reader& reader, const aiMesh& mesh, const MeshColour& colour) {
  int64_t triangles = 0, faces = 0;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    if (mesh.mFaces[f].mNumIndices >= 3) triangles += mesh.mFaces[f].mNumIndices - 2;
    ++faces;
  }
  int32_t n = 1;
  while (n < MAX_SUBDIVISION && !few_mixed(mesh, colour, n, triangles)) {
    const int64_t next = 2 * n;
    const int64_t polygons = triangles * next * next - faces;
    const int64_t vertices = triangles * (next + 1) * (next + 2) / 2;
    if (polygons > reader.spare_polygons || vertices > reader.spare_vertices) break;
    n = static_cast<int32_t>(next);
  }
  if (n > 1) {
    reader.spare_polygons -= triangles * n * n - faces;
    reader.spare_vertices -= triangles * (n + 1) * (n + 2) / 2;
  }
  return n;
}

// The material's texture, decoded once; null when it has none that can be sampled.
MaterialTexture* material_texture(Reader& reader, unsigned material, int* result) {
  *result = LOAD_OK;
  if (material >= static_cast<uint64_t>(reader.textures.count)) return nullptr;
  MaterialTexture& entry = reader.textures[material];
  if (!entry.tried) {
    entry.tried = true;
    entry.result = TEXTURE_UNREADABLE;
    const aiMaterial* m = reader.scene->mMaterials[material];
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
      if (m->GetTextureCount(type) == 0) continue;
      aiString name;
      aiTextureMapping mapping = aiTextureMapping_UV;
      unsigned channel = 0;
      aiTextureMapMode modes[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
      if (m->GetTexture(type, 0, &name, &mapping, &channel, nullptr, nullptr, modes) !=
              AI_SUCCESS ||
          mapping != aiTextureMapping_UV)
        break;
      entry.uv_channel = channel;
      entry.result = texture_cache_get(reader.pictures, reader.scene, name.C_Str(), entry.texture);
      auto wrap = [](aiTextureMapMode mode) {
        return mode == aiTextureMapMode_Clamp || mode == aiTextureMapMode_Decal ? TEXTURE_CLAMP
               : mode == aiTextureMapMode_Mirror                                ? TEXTURE_MIRROR
                                                                                : TEXTURE_REPEAT;
      };
      entry.texture.wrap_u = wrap(modes[0]);
      entry.texture.wrap_v = wrap(modes[1]);
      reader.report->textures_unread = reader.pictures.unread;
      break;
    }
  }
  if (entry.result == TEXTURE_NO_MEMORY) *result = LOAD_NO_MEMORY;
  return entry.result == TEXTURE_OK ? &entry : nullptr;
}

// The colour of a material without a texture: its diffuse (or base) colour, the default grey
// for Assimp's stand-in material of files that have none; -1 when out of memory.
int64_t material_colour(Reader& reader, unsigned material) {
  if (material >= reader.scene->mNumMaterials) return MESH_STREAM_DEFAULT_COLOUR;
  const aiMaterial* m = reader.scene->mMaterials[material];
  aiString name;
  if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS &&
      std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) == 0)
    return MESH_STREAM_DEFAULT_COLOUR;
  aiColor4D c;
  if (m->Get(AI_MATKEY_COLOR_DIFFUSE, c) != AI_SUCCESS &&
      m->Get(AI_MATKEY_BASE_COLOR, c) != AI_SUCCESS)
    return MESH_STREAM_DEFAULT_COLOUR;
  return mesh_stream_colour(*reader.out, stored_colour(reader, c.r, c.g, c.b));
}

int mesh_colour(Reader& reader, const aiMesh& mesh, MeshColour& out) {
  out = MeshColour{FIXED, MESH_STREAM_DEFAULT_COLOUR, nullptr, 0, 1};
  if (reader.options->colour >= 0) return LOAD_OK;
  int result = LOAD_OK;
  MaterialTexture* texture = material_texture(reader, mesh.mMaterialIndex, &result);
  if (result != LOAD_OK) return result;
  if (texture != nullptr && texture->uv_channel < AI_MAX_NUMBER_OF_TEXTURECOORDS &&
      mesh.HasTextureCoords(texture->uv_channel)) {
    out.source = TEXTURE;
    out.texture = &texture->texture;
    out.uv_channel = texture->uv_channel;
    out.subdivision = choose_subdivision(reader, mesh, out);
  } else if (mesh.HasVertexColors(0)) {
    out.source = VERTEX_COLOURS;
  } else {
    const int64_t colour = material_colour(reader, mesh.mMaterialIndex);
    if (colour < 0) return LOAD_NO_MEMORY;
    out.colour = static_cast<uint32_t>(colour);
  }
  return LOAD_OK;
}

// The colour of one face (its corners are the mesh's own vertices `sources`); -1 when out of
// memory.
int64_t face_colour(Reader& reader, const aiMesh& mesh, const MeshColour& colour,
                    const uint32_t* sources, int64_t count) {
  if (colour.source == FIXED) return colour.colour;
  ColourSum sum;
  if (colour.source == VERTEX_COLOURS) {
    for (int64_t k = 0; k < count; ++k) sum.add(reader.vertex_colours[sources[k]]);
  } else if (count < 3) {
    for (int64_t k = 0; k < count; ++k) {
      const Uv t = uv_at(mesh, colour.uv_channel, sources[k]);
      sum.add(texture_colour(*colour.texture, texture_texel(*colour.texture, t.u, t.v)));
    }
  } else {
    for (int64_t k = 1; k + 1 < count; ++k) {
      sample_triangle(*colour.texture, uv_at(mesh, colour.uv_channel, sources[0]),
                      uv_at(mesh, colour.uv_channel, sources[k]),
                      uv_at(mesh, colour.uv_channel, sources[k + 1]), sum);
    }
  }
  return sum.colour(*reader.out);
}

bool less(const Vec3d& p, const Vec3d& q) {
  if (p.x != q.x) return p.x < q.x;
  if (p.y != q.y) return p.y < q.y;
  return p.z < q.z;
}

// Point k of n along the side from p to q, computed from the lesser end of the side, so the
// two faces that share a side cut it at the very same points.
Vec3d side_point(Vec3d p, Vec3d q, int k, int n) {
  if (less(q, p)) {
    const Vec3d t = p;
    p = q;
    q = t;
    k = n - k;
  }
  const double w = static_cast<double>(k) / n;
  return {p.x + (q.x - p.x) * w, p.y + (q.y - p.y) * w, p.z + (q.z - p.z) * w};
}

Vec3d grid_point(const Vec3d& a, const Vec3d& b, const Vec3d& c, int i, int j, int n) {
  if (j == 0) return side_point(a, b, i, n);
  if (i == 0) return side_point(a, c, j, n);
  if (i + j == n) return side_point(b, c, j, n);
  const double wb = static_cast<double>(i) / n, wc = static_cast<double>(j) / n;
  const double wa = 1.0 - wb - wc;
  return {wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y,
          wa * a.z + wb * b.z + wc * c.z};
}

Vec3d position_of(const aiMesh& mesh, unsigned vertex) {
  const aiVector3D& p = mesh.mVertices[vertex];
  return {p.x, p.y, p.z};
}

// A textured triangle (corners given as the mesh's own vertices) cut n x n, each small
// triangle in the colour its part of the texture shows. False when out of memory.
bool add_cut_triangle(Reader& reader, const aiMesh& mesh, const MeshColour& colour,
                      const unsigned corner[3]) {
  const int n = colour.subdivision;
  const Vec3d a = position_of(mesh, corner[0]), b = position_of(mesh, corner[1]),
              c = position_of(mesh, corner[2]);
  const Uv ta = uv_at(mesh, colour.uv_channel, corner[0]),
           tb = uv_at(mesh, colour.uv_channel, corner[1]),
           tc = uv_at(mesh, colour.uv_channel, corner[2]);
  int32_t grid[MAX_SUBDIVISION + 1][MAX_SUBDIVISION + 1];
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i + j <= n; ++i) {
      grid[i][j] = mesh_stream_vertex(*reader.out, grid_point(a, b, c, i, j, n));
      if (grid[i][j] < 0) return false;
    }
  }
  bool ok = true;
  for_each_small_triangle(n, [&](int i0, int j0, int i1, int j1, int i2, int j2) {
    const int32_t small[3] = {grid[i0][j0], grid[i1][j1], grid[i2][j2]};
    if (!ok || small[0] == small[1] || small[1] == small[2] || small[2] == small[0]) return;
    ColourSum sum;
    sample_triangle(*colour.texture, grid_uv(ta, tb, tc, i0, j0, n), grid_uv(ta, tb, tc, i1, j1, n),
                    grid_uv(ta, tb, tc, i2, j2, n), sum);
    const int64_t c = sum.colour(*reader.out);
    ok = c >= 0 && mesh_stream_face(*reader.out, static_cast<uint32_t>(c), small, 3);
  });
  return ok;
}

// The merged vertex of one of the mesh's own vertices, looked up once; -1 with a LOAD_ result
// in *result when the vertex cannot be used or there is no memory.
int32_t merged_vertex(Reader& reader, const aiMesh& mesh, unsigned source, int* result) {
  if (source >= mesh.mNumVertices) {
    load_set_error_detail("bad index");
    *result = LOAD_UNREADABLE;
    return -1;
  }
  int32_t& v = reader.merged[source];
  if (v >= 0) return v;
  const Vec3d p = position_of(mesh, source);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
    load_set_error_detail("bad coordinate");
    *result = LOAD_UNREADABLE;
    return -1;
  }
  for (const Reader::Recent& r : reader.recent) {
    if (r.v >= 0 && r.p.x == p.x && r.p.y == p.y && r.p.z == p.z) return v = r.v;
  }
  v = mesh_stream_vertex(*reader.out, p);
  if (v < 0) *result = LOAD_NO_MEMORY;
  reader.recent[reader.next_recent++ % 4] = {p, v};
  return v;
}

// Reads a face's corners into reader.corners (merged) and reader.sources, without corners
// that repeat the one before; a LOAD_ result.
int read_corners(Reader& reader, const aiMesh& mesh, const aiFace& face) {
  if (!reader.corners.resize(face.mNumIndices) || !reader.sources.resize(face.mNumIndices))
    return LOAD_NO_MEMORY;
  int64_t n = 0;
  for (unsigned k = 0; k < face.mNumIndices; ++k) {
    const unsigned source = face.mIndices[k];
    int result = LOAD_OK;
    const int32_t v = merged_vertex(reader, mesh, source, &result);
    if (v < 0) return result;
    if (n > 0 && reader.corners[n - 1] == v) continue;
    reader.corners[n] = v;
    reader.sources[n] = source;
    ++n;
  }
  while (n > 1 && reader.corners[0] == reader.corners[n - 1]) --n;
  reader.corners.count = reader.sources.count = n;
  return LOAD_OK;
}

int read_mesh(Reader& reader, const aiMesh& mesh) {
  MeshColour colour;
  int result = mesh_colour(reader, mesh, colour);
  if (result != LOAD_OK) return result;
  if (!reader.merged.resize(mesh.mNumVertices)) return LOAD_NO_MEMORY;
  if (mesh.mNumVertices > 0)
    std::memset(reader.merged.data, 0xFF, sizeof(int32_t) * mesh.mNumVertices);
  if (colour.source == VERTEX_COLOURS) {
    // Once per vertex, not once per corner: most vertices are corners of several faces.
    if (!reader.vertex_colours.resize(mesh.mNumVertices)) return LOAD_NO_MEMORY;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiColor4D& c = mesh.mColors[0][v];
      reader.vertex_colours[v] = stored_colour(reader, c.r, c.g, c.b);
    }
  }
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices == 0) continue;
    result = read_corners(reader, mesh, face);
    if (result != LOAD_OK) return result;
    const int64_t n = reader.corners.count;
    bool ok = true;
    if (face.mNumIndices >= 3 && n < 3) {
      // Sent as a face without an area, for the viewer to count as dropped.
      const int32_t none[3] = {reader.corners[0], reader.corners[n - 1], reader.corners[0]};
      if (!mesh_stream_face(*reader.out, MESH_STREAM_DEFAULT_COLOUR, none, 3))
        return LOAD_NO_MEMORY;
      continue;
    }
    if (colour.source == TEXTURE && colour.subdivision > 1 && n >= 3) {
      for (int64_t k = 1; ok && k + 1 < n; ++k) {
        const unsigned corner[3] = {reader.sources[0], reader.sources[k], reader.sources[k + 1]};
        ok = add_cut_triangle(reader, mesh, colour, corner);
      }
    } else {
      const int64_t c = face_colour(reader, mesh, colour, reader.sources.data, n);
      ok =
          c >= 0 && mesh_stream_face(*reader.out, static_cast<uint32_t>(c), reader.corners.data, n);
    }
    if (!ok) return LOAD_NO_MEMORY;
  }
  if (static_cast<uint32_t>(colour.subdivision) > reader.out->subdivision)
    reader.out->subdivision = static_cast<uint32_t>(colour.subdivision);
  return LOAD_OK;
}

// What subdivision may add: the limits less the most the model's faces can need without it.
// The lists grow as the faces come: a file's meshes may hold vertices no face uses.
void count_room(Reader& reader) {
  int64_t polygons = 0, vertices = 0;
  for (unsigned m = 0; m < reader.scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *reader.scene->mMeshes[m];
    vertices += mesh.mNumVertices;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const unsigned n = mesh.mFaces[f].mNumIndices;
      polygons += n >= 3 ? n - 2 : 1;
    }
  }
  reader.spare_polygons = IMPORT_MAX_POLYGONS - polygons;
  reader.spare_vertices = IMPORT_MAX_VERTICES - 2 - vertices;
}

}  // namespace

int scene_to_stream(const aiScene* scene, const char* path, const ImportOptions& options,
                    MeshStreamBuilder& out) {
  ImportReport report{};
  Reader reader;
  reader.scene = scene;
  reader.options = &options;
  reader.out = &out;
  reader.report = &report;
  for (Reader::Recent& r : reader.recent) r.v = -1;
  reader.next_recent = 0;
  texture_cache_open(reader.pictures, path);
  reader.linear_colours = ends_with_any_case(path, ".gltf") || ends_with_any_case(path, ".glb");
  out.up = scene_up_axis(scene);
  count_room(reader);
  if (!reader.textures.resize(scene->mNumMaterials)) return LOAD_NO_MEMORY;
  int result = LOAD_OK;
  for (unsigned m = 0; m < scene->mNumMeshes && result == LOAD_OK; ++m)
    result = read_mesh(reader, *scene->mMeshes[m]);
  out.textures_unread = static_cast<uint32_t>(report.textures_unread);
  return result;
}
