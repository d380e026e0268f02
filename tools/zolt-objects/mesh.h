#pragma once
// A polygon mesh as the object files hold it, and the writers of the two formats. Every
// face is turned so that it faces the way the caller says: a face is seen from the side
// its vertices turn counter-clockwise (x right, y up, z toward the viewer).

#include <string>
#include <vector>

struct Vec {
  double x, y, z;
};

Vec operator+(Vec a, Vec b);
Vec operator-(Vec a, Vec b);
Vec operator*(Vec a, double s);
double dot(Vec a, Vec b);
Vec cross(Vec a, Vec b);

struct Face {
  std::vector<int> indices;
  int colour;                 // GEO colour value, bits 0x20 outline and 0x10 no fill included
  std::vector<Face> details;  // drawn over the face, the first one on top
};

struct Mesh {
  std::vector<Vec> vertices;
  std::vector<Face> faces;
};

int add_vertex(Mesh& mesh, Vec p);
// The face's normal by Newell's rule (any winding, concave too).
Vec face_normal_of(const Mesh& mesh, const std::vector<int>& indices);
// A face of the given vertices turned to face along `outward`; returns its index.
int add_face(Mesh& mesh, std::vector<int> indices, int colour, Vec outward);
// A detail of face `parent`, turned like the parent.
void add_detail(Mesh& mesh, int parent, std::vector<int> indices, int colour);
// A polygon of one or two vertices (a point or a line); it faces nowhere.
void add_mark(Mesh& mesh, std::vector<int> indices, int colour);

// Moves every vertex by offset.
void translate(Mesh& mesh, Vec offset);
// Two vertices that no polygon uses, at heights -half and +half: the viewer stands back by
// the larger of an object's width and height, so they frame a compact object with room
// around it in the first view.
void add_frame(Mesh& mesh, double half);

// The GEO text: "3DG1", the vertices, the records, a closing record of 0 vertices.
std::string geo_text(const Mesh& mesh);
// Writes an object file; false when it cannot be written completely.
bool write_text(const std::string& path, const std::string& text);
// The GEM text: the counts, the vertices, the faces with 1-based indices in reverse order.
std::string gem_text(const Mesh& mesh);
