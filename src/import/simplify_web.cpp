// The page's stand-in for the simplification: meshoptimizer is not built for WebAssembly, so
// a model larger than an object can hold is refused, saying so (the desktop simplifies it).

#include "import/import.h"
#include "import/simplify.h"
#include "model/loader.h"

int mesh_simplify(ImportMesh& mesh, int64_t) {
  load_set_error_detail(mesh.vertices.count > IMPORT_MAX_VERTICES - 2
                            ? "too many vertices (the page does not simplify)"
                            : "too many polygons (the page does not simplify)");
  return LOAD_UNREADABLE;
}
