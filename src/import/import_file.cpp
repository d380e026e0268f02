// The import of a model file: the reader child's stream, then the import from the stream
// (import.cpp).

#include <cerrno>

#include "import/import.h"
#include "import/reader_process.h"
#include "model/loader.h"

int import_mesh(ImportMesh& mesh, const char* path, const ImportOptions& options,
                ImportReport* report) {
  if (report != nullptr) *report = ImportReport{};
  mesh.vertices.release();
  mesh.polygons.release();
  load_set_error_detail("");
  ReaderRun run;
  int result = reader_run(run, path, options, reader_limits(options.seconds));
  if (result == LOAD_OK)
    result = import_mesh_from_stream(mesh, run.stream.data, static_cast<size_t>(run.stream.count),
                                     options, report);
  reader_stop(run);
  return result;
}

void import_keep_reader_ready(bool keep) {
  reader_keep_ready(keep);
}
