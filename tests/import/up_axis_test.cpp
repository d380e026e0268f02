// Models open upright: the up axis a file states (FBX's settings; Collada's, which Assimp turns
// itself; 3MF's, always +Z), or the one the options name, becomes +Y by a rotation, never a
// mirror. (A Blender file, +Z up as 3MF, is not written here: its format is Blender's own
// memory, described by a table of its structures.)

#include "import/up_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "import/import.h"
#include "model/loader.h"
#include "support/import_run.h"
#include "support/scratch_dir.h"

namespace {

struct Axis {
  double x, y, z;
};

// The unit vector of an axis.
Axis direction(ImportUp up) {
  const double sign = (up - 1) % 2 == 0 ? 1 : -1;
  const int axis = static_cast<int>(up - 1) / 2;
  return {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
}

Axis cross(const Axis& a, const Axis& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A marker of four vertices: the origin, a long arm along `along`, a shorter one along a
// second axis, and a short one along their cross product (a right-handed triple). The first
// polygon uses them all.
struct Marker {
  Axis o, a, b, c;
};

Marker marker(const Axis& along) {
  const Axis second = along.x != 0 ? Axis{0, 1, 0} : along.y != 0 ? Axis{0, 0, 1} : Axis{1, 0, 0};
  const Axis third = cross(along, second);
  return {{0, 0, 0},
          {3 * along.x, 3 * along.y, 3 * along.z},
          {2 * second.x, 2 * second.y, 2 * second.z},
          {third.x, third.y, third.z}};
}

// The imported marker's arms: the long one points up, and the three still make a right-handed
// triple.
void expect_upright(const ImportMesh& mesh, bool up, const std::string& what) {
  ASSERT_GE(mesh.vertices.count, 4) << what;
  const Vec3d& o = mesh.vertices[0];
  auto arm = [&](int v) {
    const Vec3d& p = mesh.vertices[v];
    return Axis{p.x - o.x, p.y - o.y, p.z - o.z};
  };
  const Axis a = arm(1), b = arm(2), c = arm(3);
  const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  EXPECT_NEAR(a.y, up ? length : -length, 1e-9) << what;
  const Axis n = cross(a, b);
  EXPECT_GT(n.x * c.x + n.y * c.y + n.z * c.z, 0) << what << ": mirrored";
}

std::string marker_obj(const Marker& m) {
  std::ostringstream out;
  for (const Axis& p : {m.o, m.a, m.b, m.c}) out << "v " << p.x << " " << p.y << " " << p.z << "\n";
  out << "f 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n";
  return out.str();
}

// The marker as a Collada file stating an up axis ("Y_UP", "Z_UP" or "X_UP").
std::string marker_dae(const Marker& m, const char* up_axis) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
         "<asset><up_axis>"
      << up_axis
      << "</up_axis></asset>\n"
         "<library_geometries><geometry id=\"g\"><mesh>\n"
         "<source id=\"p\"><float_array id=\"pa\" count=\"12\">";
  for (const Axis& p : {m.o, m.a, m.b, m.c}) out << p.x << " " << p.y << " " << p.z << " ";
  out << "</float_array><technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\">"
         "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
         "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
         "<triangles count=\"4\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
         "<p>0 1 2 0 2 3 0 3 1 1 3 2</p></triangles>\n"
         "</mesh></geometry></library_geometries>\n"
         "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
         "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>\n"
         "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
  return out.str();
}

// The marker as a 3DS file, whose coordinates are always +Z up: one mesh of the four corners.
std::string marker_3ds(const Marker& m) {
  auto chunk = [](uint16_t id, const std::string& body) {
    std::string out(6, '\0');
    const uint32_t length = static_cast<uint32_t>(body.size() + 6);
    std::memcpy(&out[0], &id, 2);
    std::memcpy(&out[2], &length, 4);
    return out + body;
  };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string vertices = u16(4);
  for (const Axis& p : {m.o, m.a, m.b, m.c}) {
    for (double c : {p.x, p.y, p.z}) {
      const float f = static_cast<float>(c);
      vertices.append(reinterpret_cast<const char*>(&f), 4);
    }
  }
  std::string faces = u16(4);
  const uint16_t corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  for (const auto& f : corners) faces += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(0);
  const std::string mesh = chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4120, faces));
  const std::string object = chunk(0x4000, std::string("m", 2) + mesh);
  return chunk(0x4D4D, chunk(0x0002, std::string("\3\0\0\0", 4)) + chunk(0x3D3D, object));
}

// The marker as an FBX file in text form whose global settings state the up axis (0, 1, 2
// for X, Y, Z) and its sign.
std::string marker_fbx(const Marker& m, int axis, int sign) {
  std::ostringstream out;
  out << "; FBX 7.4.0 project file\n"
         "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
         "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\","
      << axis << "\n\t\tP: \"UpAxisSign\", \"int\", \"Integer\", \"\"," << sign
      << "\n\t}\n}\nObjects:  {\n\tGeometry: 1000, \"Geometry::m\", \"Mesh\" {\n"
         "\t\tVertices: *12 {\n\t\t\ta: ";
  bool first = true;
  for (const Axis& p : {m.o, m.a, m.b, m.c}) {
    out << (first ? "" : ",") << p.x << "," << p.y << "," << p.z;
    first = false;
  }
  // The last corner of each face is written as -(index + 1).
  out << "\n\t\t}\n\t\tPolygonVertexIndex: *12 {\n\t\t\ta: 0,1,-3,0,2,-4,0,3,-2,1,3,-3\n\t\t}\n"
         "\t}\n\tModel: 2000, \"Model::m\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n}\n"
         "Connections:  {\n\tC: \"OO\",1000,2000\n\tC: \"OO\",2000,0\n}\n";
  return out.str();
}

TEST(ImportUpright, NamesOfTheAxes) {
  struct Case {
    const char* text;
    bool ok;
    ImportUp up;
  } cases[] = {
      {"+X", true, IMPORT_UP_POS_X}, {"-X", true, IMPORT_UP_NEG_X}, {"+Y", true, IMPORT_UP_POS_Y},
      {"-y", true, IMPORT_UP_NEG_Y}, {"+z", true, IMPORT_UP_POS_Z}, {"-Z", true, IMPORT_UP_NEG_Z},
      {"Z", false, IMPORT_UP_NONE},  {"+W", false, IMPORT_UP_NONE}, {"+XY", false, IMPORT_UP_NONE},
      {"", false, IMPORT_UP_NONE},   {"*Z", false, IMPORT_UP_NONE}, {"+[", false, IMPORT_UP_NONE}};
  for (const Case& c : cases) {
    ImportUp up = IMPORT_UP_NONE;
    EXPECT_EQ(import_up_parse(c.text, &up), c.ok) << c.text;
    EXPECT_EQ(up, c.up) << c.text;
    if (c.ok) {
      EXPECT_STREQ(import_up_name(up),
                   (std::string(1, c.text[0]) + char(c.text[1] & ~0x20)).c_str());
    }
  }
}

// Each axis named as up by the options: a marker whose long arm lies along it stands upright.
TEST(ImportUpright, TheAxisTheOptionsNamePointsUp) {
  ScratchDir scratch;
  for (unsigned axis = IMPORT_UP_POS_X; axis <= IMPORT_UP_NEG_Z; ++axis) {
    const auto up = static_cast<ImportUp>(axis);
    write_file("marker.obj", marker_obj(marker(direction(up))));
    ImportOptions options;
    options.up = up;
    Imported m;
    m.result = import_mesh(m.mesh, "marker.obj", options, &m.report);
    ASSERT_EQ(m.result, LOAD_OK) << import_up_name(up) << ": " << load_error_detail();
    expect_upright(m.mesh, true, import_up_name(up));
  }
}

// The up axis the file states, and the options over it.
TEST(ImportUpright, TheAxisTheFileStatesPointsUp) {
  ScratchDir scratch;
  const Marker along_z = marker({0, 0, 1}), along_y = marker({0, 1, 0}),
               along_x = marker({1, 0, 0});
  write_file("z_up.dae", marker_dae(along_z, "Z_UP"));  // Assimp turns it as it reads it
  write_file("x_up.dae", marker_dae(along_x, "X_UP"));
  write_file("y_up.dae", marker_dae(along_y, "Y_UP"));
  write_file("z_says_y_up.dae", marker_dae(along_z, "Y_UP"));  // a file that says it wrongly
  write_file("z_up.3ds", marker_3ds(along_z));
  write_file("z_up.fbx", marker_fbx(along_z, 2, 1));
  write_file("minus_z_up.fbx", marker_fbx(along_z, 2, -1));  // the arm points down
  write_file("x_up.fbx", marker_fbx(along_x, 0, 1));
  write_file("y_up.fbx", marker_fbx(along_y, 1, 1));
  write_file("plain.obj", marker_obj(along_y));                          // states nothing: +Y
  write_file("z_up.3mf", read_file(ZOLT_TEST_DATA "/import/z_up.3mf"));  // always +Z up
  struct Case {
    const char* file;
    ImportUp option;
    bool up;  // the long arm points up, else down
  } cases[] = {
      {"z_up.dae", IMPORT_UP_NONE, true},
      {"x_up.dae", IMPORT_UP_NONE, true},
      {"y_up.dae", IMPORT_UP_NONE, true},
      {"z_up.3ds", IMPORT_UP_NONE, true},
      {"z_up.fbx", IMPORT_UP_NONE, true},
      {"minus_z_up.fbx", IMPORT_UP_NONE, false},
      {"x_up.fbx", IMPORT_UP_NONE, true},
      {"y_up.fbx", IMPORT_UP_NONE, true},
      {"plain.obj", IMPORT_UP_NONE, true},
      // The options win: the file's Z turned up anyway, and its Y kept up.
      {"minus_z_up.fbx", IMPORT_UP_POS_Z, true},
      {"y_up.fbx", IMPORT_UP_POS_Y, true},
      {"plain.obj", IMPORT_UP_NEG_Y, false},
      // Over the turn Assimp gives Collada and 3DS files: the file's own Z, turned up once.
      {"z_up.dae", IMPORT_UP_POS_Z, true},
      {"z_up.3ds", IMPORT_UP_POS_Z, true},
      {"z_says_y_up.dae", IMPORT_UP_POS_Z, true},
      {"z_up.dae", IMPORT_UP_NEG_Z, false},
  };
  for (const Case& c : cases) {
    ImportOptions options;
    options.up = c.option;
    Imported m;
    m.result = import_mesh(m.mesh, c.file, options, &m.report);
    ASSERT_EQ(m.result, LOAD_OK) << c.file << ": " << load_error_detail();
    expect_upright(m.mesh, c.up, std::string(c.file) + " " + import_up_name(c.option));
  }
}

}  // namespace
