// zolt-objects OUTDIR: writes the object library, OUTDIR/geo/*.GEO and OUTDIR/gem/*.GEM.

#include <cstdio>
#include <filesystem>
#include <string>

#include "shapes.h"

namespace {

// Builds each object as a mesh in memory and writes it as text under OUTDIR. LIBRARY pairs a
// relative path with the function that makes the mesh; main walks it in order, picks the format
// from the extension and stops at the first file it cannot write.
struct Entry {
  const char* path;
  Mesh (*make)();
};

const Entry LIBRARY[] = {
    {"geo/TORUS10M.GEO", make_torus}, {"geo/DIE.GEO", make_die},
    {"geo/HOUSE.GEO", make_house},    {"geo/STAR.GEO", make_star},
    {"geo/SADDLE.GEO", make_saddle},  {"geo/ORBITS.GEO", make_orbits},
    {"geo/VALLEY.GEO", make_valley},  {"gem/SPHERE.GEM", make_icosphere},
    {"gem/KNOT.GEM", make_knot},      {"gem/VASE.GEM", make_vase},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zolt-objects OUTDIR\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  // This error is never looked at: a folder that could not be made shows up as a failed write_text
  // below.
  std::error_code error;
  std::filesystem::create_directories(out / "geo", error);
  std::filesystem::create_directories(out / "gem", error);
  for (const Entry& entry : LIBRARY) {
    std::string path = entry.path;
    Mesh mesh = entry.make();
    bool geo = path.compare(path.size() - 4, 4, ".GEO") == 0;
    if (!write_text((out / path).string(), geo ? geo_text(mesh) : gem_text(mesh))) {
      std::fprintf(stderr, "zolt-objects: cannot write %s\n", (out / path).c_str());
      return 1;
    }
  }
  return 0;
}
