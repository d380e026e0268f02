// Assimp scenes to object meshes.

#include "import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <map>
#include <unordered_map>

#include "render/shade_palette.h"

namespace {

// Reads a model through Assimp into one mesh of indexed polygons, then sizes and orients it.
// import_model drives the work: read_meshes copies vertices and faces out of the scene, normalise
// rescales the result, and the closedness and volume tests decide whether the faces need turning.
// Equal positions share one index, and the later steps build on that: repeated corners show up as
// equal numbers, and the edges of neighbouring faces can be matched by index alone. Faces that are
// not dropped go through add_polygon, which tests those of more than 3 corners in their own plane.
struct PositionKey {
  float x, y, z;
  bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Keys that compare equal must hash alike: 0.0 and -0.0 are equal, and std::hash gives them the
// same value. A different factor for each coordinate keeps points with swapped coordinates from
// colliding as a rule.
struct PositionHash {
  size_t operator()(const PositionKey& k) const {
    std::hash<float> h;
    return h(k.x) * 73856093u ^ h(k.y) * 19349663u ^ h(k.z) * 83492791u;
  }
};

int material_colour(const aiScene* scene, const aiMesh* mesh, const ImportOptions& options) {
  if (options.colour >= 0) return options.colour;
  // This grey stays in place when the material index is out of range or the material has no
  // diffuse colour.
  aiColor4D diffuse(0.6f, 0.6f, 0.6f, 1.0f);
  if (mesh->mMaterialIndex < scene->mNumMaterials) {
    scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
  }
  return nearest_geo_colour(diffuse.r, diffuse.g, diffuse.b);
}

// Corners with a repeated neighbour (after merging) removed.
std::vector<int> distinct_corners(const std::vector<int>& corners) {
  std::vector<int> out;
  for (int c : corners) {
    if (out.empty() || out.back() != c) out.push_back(c);
  }
  while (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

// A face's corners in its own plane, turned so that they run counter-clockwise.
std::vector<Vec> flatten(const Mesh& mesh, const std::vector<int>& corners) {
  Vec n = face_normal_of(mesh, corners);
  double length = std::sqrt(dot(n, n));
  std::vector<Vec> out;
  // Without a normal there is no plane to project onto; add_polygon takes the empty result to mean
  // that the concave test is skipped.
  if (length == 0) return out;
  n = n * (1.0 / length);
  // The helper axis must not be nearly parallel to n, or the cross product would shrink towards
  // zero. With n.x below 0.9 in size, u is at least about 0.43 long before it is scaled to 1.
  Vec u = std::fabs(n.x) < 0.9 ? cross(n, {1, 0, 0}) : cross(n, {0, 1, 0});
  u = u * (1.0 / std::sqrt(dot(u, u)));
  Vec v = cross(n, u);
  for (int c : corners) out.push_back({dot(mesh.vertices[c], u), dot(mesh.vertices[c], v), 0});
  return out;
}

// Cross product of the steps a to b and b to c: positive for a left turn, negative for a right
// turn, 0 on a straight line. For (0,0), (1,0), (1,1) it gives 1.
double turn(Vec a, Vec b, Vec c) {
  return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

bool is_convex(const std::vector<Vec>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    // Only a right turn counts against the face, so corners in the middle of a straight side leave
    // it convex.
    if (turn(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < 0) return false;
  }
  return true;
}

// Inside the triangle or on its edges: a corner on the cut would make the cut leave the face.
bool inside(Vec p, Vec a, Vec b, Vec c) {
  return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

// Cuts a concave face into triangles by clipping ears; empty when it finds none.
std::vector<std::vector<int>> clip_ears(std::vector<int> corners, std::vector<Vec> p) {
  std::vector<std::vector<int>> triangles;
  // corners and p describe the same ring and must shrink together. Each pass takes off one corner,
  // so a face of n corners ends as n - 2 triangles, the last being the three corners left over.
  while (corners.size() > 3) {
    size_t n = corners.size(), ear = n;
    for (size_t i = 0; i < n && ear == n; ++i) {
      size_t a = (i + n - 1) % n, c = (i + 1) % n;
      // An ear needs a true left turn: a notch would lie outside the face, and a straight corner
      // would give a triangle without area.
      if (turn(p[a], p[i], p[c]) <= 0) continue;
      bool empty = true;
      for (size_t k = 0; k < n && empty; ++k) {
        if (k != a && k != i && k != c) empty = !inside(p[k], p[a], p[i], p[c]);
      }
      if (empty) ear = i;
    }
    if (ear == n) return {};
    triangles.push_back({corners[(ear + n - 1) % n], corners[ear], corners[(ear + 1) % n]});
    corners.erase(corners.begin() + static_cast<long>(ear));
    p.erase(p.begin() + static_cast<long>(ear));
  }
  triangles.push_back(corners);
  return triangles;
}

// Adds a face: a concave one cut into triangles (the loader would fill its notches), a
// convex one of more than 9 corners cut into fans of at most 9 around its first corner.
void add_polygon(Mesh& mesh, const std::vector<int>& corners, int colour, ImportReport& report) {
  if (corners.size() > 3) {
    std::vector<Vec> flat = flatten(mesh, corners);
    if (!flat.empty() && !is_convex(flat)) {
      std::vector<std::vector<int>> triangles = clip_ears(corners, flat);
      // When no ear was found the face is not lost: it falls through and is kept whole or fanned
      // like a convex one.
      if (!triangles.empty()) {
        ++report.concave;
        for (const auto& t : triangles) mesh.faces.push_back({t, colour, {}});
        return;
      }
    }
  }
  if (corners.size() <= 9) {
    mesh.faces.push_back({corners, colour, {}});
    return;
  }
  ++report.fanned;
  // Each piece ends on the corner where the next begins, so the fans meet along an edge without a
  // gap. With 12 corners the pieces are 0 with 1 to 8, then 0 with 8 to 11.
  for (size_t start = 1; start + 1 < corners.size(); start += 7) {
    std::vector<int> piece = {corners[0]};
    for (size_t i = start; i < corners.size() && i <= start + 7; ++i) piece.push_back(corners[i]);
    mesh.faces.push_back({piece, colour, {}});
  }
}

bool read_meshes(const aiScene* scene, const ImportOptions& options, Mesh& out,
                 ImportReport& report) {
  // One table serves all meshes of the scene, so parts that touch share vertices across mesh
  // borders as well.
  std::unordered_map<PositionKey, int, PositionHash> merged;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    std::vector<int> remap(mesh->mNumVertices);
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
      const aiVector3D& p = mesh->mVertices[i];
      auto [at, added] =
          merged.try_emplace(PositionKey{p.x, p.y, p.z}, static_cast<int>(out.vertices.size()));
      if (added) out.vertices.push_back({p.x, p.y, p.z});
      remap[i] = at->second;
    }
    if (out.vertices.size() > IMPORT_MAX_VERTICES) {
      report.error = "more than 65535 vertices (the object files hold at most 65535)";
      return false;
    }
    int colour = material_colour(scene, mesh, options);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      std::vector<int> corners;
      for (unsigned k = 0; k < face.mNumIndices; ++k) corners.push_back(remap[face.mIndices[k]]);
      std::vector<int> distinct = distinct_corners(corners);
      // Faces that came with one or two corners are points and lines, not collapsed polygons, and
      // are passed on.
      if (face.mNumIndices >= 3 && distinct.size() < 3) {
        ++report.dropped;
        continue;
      }
      add_polygon(out, distinct, colour, report);
    }
  }
  if (out.faces.size() > IMPORT_MAX_POLYGONS) {
    report.error = "more than 65535 polygons (the object files hold at most 65535)";
    return false;
  }
  return true;
}

// Centres the mesh on the origin and scales its largest side to IMPORT_EXTENT.
void normalise(Mesh& mesh) {
  // Needs at least one vertex, which import_model checks before the call.
  Vec lo = mesh.vertices[0], hi = mesh.vertices[0];
  for (const Vec& p : mesh.vertices) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  Vec centre = (lo + hi) * 0.5, size = hi - lo;
  double extent = std::max(size.x, std::max(size.y, size.z));
  // A mesh whose vertices all coincide has no extent and is only centred. Sides of 4, 2 and 1 give
  // a scale of 50, so x then runs from -100 to 100.
  double scale = extent > 0 ? IMPORT_EXTENT / extent : 1.0;
  for (Vec& p : mesh.vertices) p = (p - centre) * scale;
}

}  // namespace

int nearest_geo_colour(double red, double green, double blue) {
  double rgb[3] = {red * 63.0, green * 63.0, blue * 63.0};
  int best = 1;
  // The comparison below is strict, so the lowest colour number wins a tie.
  double best_distance = 1e30;
  for (int c = 1; c < 16; ++c) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (rgb[k] - BASE_COLOURS[c][k]) * (rgb[k] - BASE_COLOURS[c][k]);
    if (d < best_distance) best = c, best_distance = d;
  }
  return best;
}

bool mesh_is_closed(const Mesh& mesh) {
  std::map<std::pair<int, int>, int> edges;  // directed edge -> how often it occurs
  for (const Face& f : mesh.faces) {
    if (f.indices.size() < 3) return false;
    for (size_t i = 0; i < f.indices.size(); ++i)
      ++edges[{f.indices[i], f.indices[(i + 1) % f.indices.size()]}];
  }
  for (const auto& [edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    // A count above 1 means two faces run along the edge the same way; a missing reverse edge
    // means a hole.
    if (count != 1 || back == edges.end() || back->second != 1) return false;
  }
  return !edges.empty();
}

double mesh_signed_volume(const Mesh& mesh) {
  double sum = 0.0;
  for (const Face& f : mesh.faces) {
    for (size_t k = 1; k + 1 < f.indices.size(); ++k) {
      const Vec &a = mesh.vertices[f.indices[0]], &b = mesh.vertices[f.indices[k]],
                &c = mesh.vertices[f.indices[k + 1]];
      // Signed volume, times six, of the tetrahedron between the origin and this triangle. On a
      // closed mesh the parts outside it cancel, wherever the origin lies.
      sum += dot(a, cross(b, c));
    }
  }
  return sum;
}

bool import_model(const std::string& path, const ImportOptions& options, Mesh& mesh,
                  ImportReport& report) {
  // The importer owns the scene and frees it on return, so the mesh must hold copies only.
  Assimp::Importer importer;
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure);
  if (scene == nullptr) {
    report.error = importer.GetErrorString();
    return false;
  }
  mesh = {};
  if (!read_meshes(scene, options, mesh, report)) return false;
  if (mesh.vertices.empty() || mesh.faces.empty()) {
    report.error = "no polygons in the model";
    return false;
  }
  normalise(mesh);
  // Faces are front faces where their corners turn counter-clockwise, as Assimp delivers
  // them; a closed model that encloses a negative volume was written the other way round.
  report.turned = mesh_is_closed(mesh) && mesh_signed_volume(mesh) < 0;
  // Two reversals would cancel out, so the faces are reversed only when exactly one of the two is
  // asked for. flip is thus relative to the automatic result: on an inward model it keeps the
  // order of the file.
  if (report.turned != options.flip) {
    for (Face& f : mesh.faces) std::reverse(f.indices.begin(), f.indices.end());
  }
  return true;
}
