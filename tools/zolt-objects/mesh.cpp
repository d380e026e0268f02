// Mesh building and the GEO and GEM writers. Numbers are printed with a fixed number of
// decimals, so the files are the same on every run.

#include "mesh.h"

#include <algorithm>
#include <cstdio>

// Builds polygon meshes and turns them into the text of the two object formats. Callers append
// vertices first, then faces that refer to them by index. add_face and add_detail use
// face_normal_of to settle the winding as a polygon goes in, so the writers work from the stored
// order without checking it. Both writers share the vertex and index printers, and write_text puts
// the finished string on disk.
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

int add_vertex(Mesh& mesh, Vec p) {
  mesh.vertices.push_back(p);
  return static_cast<int>(mesh.vertices.size()) - 1;
}

Vec face_normal_of(const Mesh& mesh, const std::vector<int>& indices) {
  Vec n = {0, 0, 0};
  for (size_t i = 0; i < indices.size(); ++i) {
    Vec a = mesh.vertices[indices[i]], b = mesh.vertices[indices[(i + 1) % indices.size()]];
    // Adds one term per edge, the last vertex being joined to the first. The square (0,0) (1,0)
    // (1,1) (0,1) at z = 0 gives (0, 0, 2): twice its area, pointing at the viewer.
    n = n + Vec{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
  }
  return n;
}

int add_face(Mesh& mesh, std::vector<int> indices, int colour, Vec outward) {
  // Only the sign counts, so neither vector needs unit length; a product of zero keeps the
  // caller's order.
  if (dot(face_normal_of(mesh, indices), outward) < 0) std::reverse(indices.begin(), indices.end());
  mesh.faces.push_back({indices, colour, {}});
  return static_cast<int>(mesh.faces.size()) - 1;
}

void add_detail(Mesh& mesh, int parent, std::vector<int> indices, int colour) {
  Face& face = mesh.faces[parent];
  // The parent's stored winding is the reference, already settled when add_face returned its
  // index.
  if (dot(face_normal_of(mesh, indices), face_normal_of(mesh, face.indices)) < 0) {
    std::reverse(indices.begin(), indices.end());
  }
  face.details.push_back({indices, colour, {}});
}

void add_mark(Mesh& mesh, std::vector<int> indices, int colour) {
  // One or two vertices have a zero normal, so there is no winding to correct.
  mesh.faces.push_back({indices, colour, {}});
}

void translate(Mesh& mesh, Vec offset) {
  for (Vec& p : mesh.vertices) p = p + offset;
}

void add_frame(Mesh& mesh, double half) {
  add_vertex(mesh, {0, -half, 0});
  add_vertex(mesh, {0, half, 0});
}

namespace {

void append_vertices(std::string& out, const Mesh& mesh) {
  char line[96];
  for (const Vec& p : mesh.vertices) {
    // Adding 0.0 turns a negative zero into a positive one, which prints without a minus sign.
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", p.x + 0.0, p.y + 0.0, p.z + 0.0);
    out += line;
  }
}

void append_indices(std::string& out, const std::vector<int>& indices, int base, bool reversed) {
  out += std::to_string(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    // Indices 4 5 6 with base 1, reversed, come out as "3 7 6 5".
    int index = reversed ? indices[indices.size() - 1 - i] : indices[i];
    out += ' ' + std::to_string(index + base);
  }
}

}  // namespace

std::string geo_text(const Mesh& mesh) {
  std::string out = "3DG1\n" + std::to_string(mesh.vertices.size()) + "\n";
  append_vertices(out, mesh);
  for (const Face& face : mesh.faces) {
    append_indices(out, face.indices, 0, false);
    if (face.details.empty()) {
      out += ' ' + std::to_string(face.colour) + '\n';
      continue;
    }
    // The minus sign marks a record whose detail count follows: a die face of colour 40 with one
    // pip ends in "-40 1".
    out += ' ' + std::to_string(-face.colour) + ' ' + std::to_string(face.details.size()) + '\n';
    for (const Face& detail : face.details) {
      out += "  ";
      append_indices(out, detail.indices, 0, false);
      out += ' ' + std::to_string(detail.colour) + '\n';
    }
  }
  return out + "0\n";
}

std::string gem_text(const Mesh& mesh) {
  size_t total = 0;
  // The header's third number is the sum of the faces' vertex counts, so it has to be known before
  // any face is written.
  for (const Face& face : mesh.faces) total += face.indices.size();
  std::string out = std::to_string(mesh.vertices.size()) + ' ' + std::to_string(mesh.faces.size()) +
                    ' ' + std::to_string(total) + '\n';
  append_vertices(out, mesh);
  // The reader reverses every record, so the faces are written the other way round.
  for (const Face& face : mesh.faces) {
    append_indices(out, face.indices, 1, true);
    out += '\n';
  }
  return out;
}

bool write_text(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the test, so the file is closed after a short write too, and a failure
  // to flush the last bytes also gives false.
  return std::fclose(file) == 0 && ok;
}
