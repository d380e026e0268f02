// zolt-import IN OUT.GEO|OUT.GEM [--colour N] [--flip]: converts a model (OBJ, STL, PLY,
// OFF, 3DS, glTF and every other format Assimp reads) into a ZOLT object file.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zolt-import IN OUT.GEO|OUT.GEM [--colour N] [--flip]\n"
               "  --colour N  paint every face in GEO colour N (1 to 15) instead of the materials\n"
               "  --flip      turn every face the other way (for models that show inside out)\n");
  return 2;
}

bool ends_with(const std::string& name, const char* extension) {
  size_t n = std::strlen(extension);
  return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

// The catalogue lists 8.3 names only.
bool is_8_3(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  size_t dot = name.find('.');
  return dot >= 1 && dot <= 8 && name.size() - dot <= 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string in = argv[1], out = argv[2];
  ImportOptions options;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--flip") == 0) {
      options.flip = true;
    } else if (std::strcmp(argv[i], "--colour") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long colour = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || colour < 1 || colour > 15) {
        std::fprintf(stderr, "zolt-import: --colour takes a GEO colour from 1 to 15\n");
        return 2;
      }
      options.colour = static_cast<int>(colour);
    } else {
      return usage();
    }
  }
  bool geo = ends_with(out, ".GEO");
  if (!geo && !ends_with(out, ".GEM")) {
    std::fprintf(stderr, "zolt-import: %s: the output name must end in .GEO or .GEM\n",
                 out.c_str());
    return 2;
  }
  Mesh mesh;
  ImportReport report;
  if (!import_model(in, options, mesh, report)) {
    std::fprintf(stderr, "zolt-import: %s: %s\n", in.c_str(), report.error.c_str());
    return 1;
  }
  if (!write_text(out, geo ? geo_text(mesh) : gem_text(mesh))) {
    std::fprintf(stderr, "zolt-import: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %zu vertices, %zu polygons", out.c_str(), mesh.vertices.size(),
              mesh.faces.size());
  if (report.fanned > 0) std::printf(", %d large faces cut into fans", report.fanned);
  if (report.concave > 0) std::printf(", %d concave faces cut into triangles", report.concave);
  if (report.dropped > 0) std::printf(", %d degenerate faces dropped", report.dropped);
  if (report.turned) std::printf(", faces turned outward");
  std::printf("\n");
  if (!is_8_3(out)) std::printf("note: the Open menu lists 8.3 names only (such as MODEL.GEO)\n");
  return 0;
}
