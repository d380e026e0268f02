#pragma once
// Model import: any format Assimp reads, turned into a mesh for the GEO and GEM writers.
// Faces of up to 9 vertices are kept, larger ones cut into fans, concave ones into
// triangles; vertices at the same position are merged; material colours are mapped to the
// nearest of the 16 GEO colours.

#include <string>

#include "mesh.h"

constexpr int IMPORT_MAX_VERTICES = 65535;  // the object files count in 16 bits
constexpr int IMPORT_MAX_POLYGONS = 65535;
constexpr double IMPORT_EXTENT = 200.0;  // the largest side of an imported object

struct ImportOptions {
  int colour = -1;    // 1..15 forces one colour on every face; -1 maps the materials
  bool flip = false;  // turn every face the other way
};

struct ImportReport {
  int fanned = 0;       // faces of more than 9 vertices, cut into fans
  int concave = 0;      // concave faces, cut into triangles
  int dropped = 0;      // faces left with fewer than 3 distinct corners, dropped
  bool turned = false;  // a closed model that faced inward, turned outward
  std::string error;    // set when the import failed
};

// Reads path into mesh, centred and scaled to IMPORT_EXTENT; false with report.error set.
bool import_model(const std::string& path, const ImportOptions& options, Mesh& mesh,
                  ImportReport& report);
// The GEO colour 1..15 nearest to a colour of components 0..1 (colour 0 draws black).
int nearest_geo_colour(double red, double green, double blue);
// True when every edge is shared by exactly two faces that run along it opposite ways.
bool mesh_is_closed(const Mesh& mesh);
// Six times the volume the faces enclose: positive when they face outward.
double mesh_signed_volume(const Mesh& mesh);
