// zolt-import IN OUT.GEO|OUT.GEM [--colour N] [--flip] [--no-simplify]: writes a model (OBJ,
// STL, PLY, OFF, 3DS, glTF and every other format Assimp reads) as a ZOLT object file, the
// very object the viewer makes of the model when it opens it directly.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/import.h"
#include "mesh.h"
#include "model/loader.h"
#include "platform/dos_file.h"

namespace {

// Runs the converter from the command line: it checks the arguments, imports the model, copies it
// into the record the writers take, writes the file and prints a one-line summary. The output name
// alone selects the GEO or GEM writer. Exit status 2 stands for a bad command line, which is found
// before the model is read, and 1 for a failed import or write.
int usage() {
  std::fprintf(stderr,
               "usage: zolt-import IN OUT.GEO|OUT.GEM [--colour N] [--flip] [--no-simplify]\n"
               "  --colour N     paint every face in GEO colour N (1 to 15) instead of the file's\n"
               "  --flip         turn every face the other way (for models that show inside out)\n"
               "  --no-simplify  refuse a model of more than 65,535 vertices or polygons instead\n"
               "                 of simplifying it\n");
  return 2;
}

// The import's mesh in the writers' record.
Mesh writable(const ImportMesh& imported) {
  Mesh mesh;
  // Vertices are copied one for one and in order, so the polygon indices stay valid without
  // remapping.
  for (int64_t v = 0; v < imported.vertices.count; ++v) {
    const Vec3d& p = imported.vertices[v];
    mesh.vertices.push_back({p.x, p.y, p.z});
  }
  for (int64_t p = 0; p < imported.polygons.count; ++p) {
    const ImportPolygon& polygon = imported.polygons[p];
    Face face{{}, polygon.colour, {}};
    face.indices.assign(polygon.indices, polygon.indices + polygon.vertex_count);
    mesh.faces.push_back(face);
  }
  return mesh;
}

// The counts come from the mesh as written, after any simplification; the further parts appear
// only where they apply, all on one line.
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
  if (r.subdivision > 1) std::printf(", textured faces cut %d x %d", r.subdivision, r.subdivision);
  if (r.textures_unread > 0) std::printf(", %d textures unread", r.textures_unread);
  if (r.turned) std::printf(", faces turned outward");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string in = argv[1], out = argv[2];
  ImportOptions options;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--flip") == 0) {
      options.flip = true;
    } else if (std::strcmp(argv[i], "--no-simplify") == 0) {
      options.simplify = false;
    } else if (std::strcmp(argv[i], "--colour") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long colour = std::strtol(argv[++i], &end, 10);
      // Text after the number, as in 12x, leaves end short of the terminator. An empty value
      // parses as 0 and an overflowing one as the largest or smallest long, so the range test
      // turns both away.
      if (*end != '\0' || colour < 1 || colour > 15) {
        std::fprintf(stderr, "zolt-import: --colour takes a GEO colour from 1 to 15\n");
        return 2;
      }
      options.colour = static_cast<int>(colour);
    } else {
      return usage();
    }
  }
  // Settled before the import, so that a wrong name is reported without first reading a large
  // model.
  bool geo = ends_with_any_case(out.c_str(), ".GEO");
  if (!geo && !ends_with_any_case(out.c_str(), ".GEM")) {
    std::fprintf(stderr, "zolt-import: %s: the output name must end in .GEO or .GEM\n",
                 out.c_str());
    return 2;
  }
  ImportMesh imported;
  ImportReport report;
  // Cleared so that the failure message below cannot pick up an error number left by an earlier
  // call.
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
  // Comes after the write, so the summary on standard output appears only when write_text reported
  // success.
  print_report(out.c_str(), mesh, report);
  return 0;
}
