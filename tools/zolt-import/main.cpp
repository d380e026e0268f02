// zolt-import [--colour N] [--flip] [--no-simplify] IN OUT.GEO|OUT.GEM: writes a model (OBJ,
// STL, PLY, OFF, 3DS, glTF and every other format Assimp reads) as a ZOLT object file, the
// very object the viewer makes of the model when it opens it directly.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/command_line.h"
#include "import/import.h"
#include "mesh.h"
#include "model/loader.h"
#include "platform/dos_file.h"

namespace {

// Turns the command line into an Options record, runs import_mesh with it, copies the result into
// the writers' Mesh and saves that as GEO or GEM text, the format being picked by the ending of
// OUT. The ending is tested before the import, so a bad name costs no loading time. The summary on
// stdout is built from the written mesh and the counters import_mesh left in the report. The exit
// status is 0 on success, 1 when the import or the writing fails, and COMMAND_LINE_USAGE for a
// wrong ending.
const CommandLine LINE{
    "zolt-import",
    "zolt-import writes a model (OBJ, STL, PLY, OFF, 3DS, glTF and every other format Assimp "
    "reads) as a ZOLT object file: the very object the viewer makes of the model when it opens "
    "it.",
    "The model is centred, scaled and framed as the viewer frames it, coloured with the\n"
    "nearest GEO colours, and simplified when it has more than 65,535 vertices or polygons.\n"
    "GEM objects are drawn in one red ramp.\n"
    "\n"
    "Examples:\n"
    "  zolt-import teapot.obj ~/.local/share/zolt/geo/TEAPOT.GEO\n"
    "  zolt-import --colour 9 bunny.ply BUNNY.GEM\n"
    "See zolt-import(1)."};

// The parser writes straight into these fields, so the record must outlive the parse; main keeps
// it on its stack.
struct Options {
  std::string in, out;
  // Kept as text during parsing; main converts it into import.up afterwards, and an empty string
  // leaves that field at its default.
  std::string up;
  ImportOptions import;
};

// Positional arguments are filled in the order they are added, so IN must be registered before
// OUT.
void define(CLI::App& app, Options& o) {
  app.add_option("IN", o.in, "the model file")->required();
  app.add_option("OUT", o.out, "the object file to write: a name ending in .GEO or .GEM")
      ->required();
  app.add_option("--colour", o.import.colour,
                 "paint every face in GEO colour N (1 to 15) instead of the file's colours")
      ->type_name("N")
      ->check(command_line_whole(1, 15, "a GEO colour from 1 to 15"));
  app.add_option("--up", o.up,
                 "the model's axis that points up (default: as the file says, else +Y)")
      ->type_name("+X|-X|+Y|-Y|+Z|-Z")
      ->check(command_line_accepted(import_up_valid, IMPORT_UP_EXPECTED));
  app.add_flag("--flip", o.import.flip,
               "turn every face the other way (for models that show inside out)");
  // A callback is used because the flag's sense is reversed: giving it sets simplify to false,
  // while a plain bound flag would store true.
  app.add_flag_function(
      "--no-simplify", [&o](int64_t) { o.import.simplify = false; },
      "refuse a model of more than 65,535 vertices or polygons instead of simplifying it");
}

// The import's mesh in the writers' record.
Mesh writable(const ImportMesh& imported) {
  Mesh mesh;
  // Vertices keep the import's order, so the polygon indices copied below still point at the right
  // ones; skipping or sorting any here would break them.
  for (int64_t v = 0; v < imported.vertices.count; ++v) {
    const Vec3d& p = imported.vertices[v];
    mesh.vertices.push_back({p.x, p.y, p.z});
  }
  for (int64_t p = 0; p < imported.polygons.count; ++p) {
    const ImportPolygon& polygon = imported.polygons[p];
    // The details list stays empty: an imported face has nothing drawn over it.
    Face face{{}, polygon.colour, {}};
    face.indices.assign(polygon.indices, polygon.indices + polygon.vertex_count);
    mesh.faces.push_back(face);
  }
  return mesh;
}

// Prints one line: the vertex and polygon totals of the written mesh, then a phrase for each thing
// the import did. Zero counters are left out, so an untouched model gives just the totals.
void print_report(const char* out, const Mesh& mesh, const ImportReport& r) {
  std::printf("%s: %zu vertices, %zu polygons", out, mesh.vertices.size(), mesh.faces.size());
  if (r.triangles_after > 0)
    std::printf(", simplified from %lld to %lld triangles",
                static_cast<long long>(r.triangles_before),
                static_cast<long long>(r.triangles_after));
  if (r.fanned > 0) std::printf(", %d large faces cut into fans", r.fanned);
  if (r.cut > 0) std::printf(", %d faces that were not flat and convex cut into triangles", r.cut);
  if (r.paired > 0) std::printf(", %d pairs of triangles joined", r.paired);
  if (r.dropped > 0) std::printf(", %d degenerate faces dropped", r.dropped);
  // A subdivision of 1 means uncut faces, so the phrase starts at 2, which prints "cut 2 x 2".
  if (r.subdivision > 1) std::printf(", textured faces cut %d x %d", r.subdivision, r.subdivision);
  if (r.textures_unread > 0) std::printf(", %d textures unread", r.textures_unread);
  if (r.turned) std::printf(", faces turned outward");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = command_line_parse(LINE, argc, argv, [&o](CLI::App& app) { define(app, o); });
  if (parsed != COMMAND_LINE_RUN) return parsed;
  const std::string& in = o.in;
  const std::string& out = o.out;
  if (!o.up.empty()) import_up_parse(o.up.c_str(), &o.import.up);
  const ImportOptions& options = o.import;
  // The letter case of the ending does not matter: teapot.geo and TEAPOT.GEO both select the GEO
  // writer.
  bool geo = ends_with_any_case(out.c_str(), ".GEO");
  if (!geo && !ends_with_any_case(out.c_str(), ".GEM")) {
    std::fprintf(stderr, "zolt-import: OUT: expected a name ending in .GEO or .GEM, got \"%s\"\n",
                 out.c_str());
    return COMMAND_LINE_USAGE;
  }
  ImportMesh imported;
  ImportReport report;
  // Cleared so that the errno handed to load_describe_failure cannot be a leftover from parsing
  // the command line. Keep other calls from coming between the import and that use.
  errno = 0;
  const int result = import_mesh(imported, in.c_str(), options, &report);
  if (result != LOAD_OK) {
    char message[1024];
    load_describe_failure(message, sizeof message, result, in.c_str(), errno);
    std::fprintf(stderr, "zolt-import: %s\n", message);
    return 1;
  }
  const Mesh mesh = writable(imported);
  if (!write_text(out, geo ? geo_text(mesh) : gem_text(mesh))) {
    std::fprintf(stderr, "zolt-import: cannot write %s\n", out.c_str());
    return 1;
  }
  // Reported after the file is written, so a failed write leaves no success line on stdout.
  print_report(out.c_str(), mesh, report);
  return 0;
}
