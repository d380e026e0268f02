// The page's import: a dropped model of another format is read by the page's import worker,
// which hands the program the model's mesh stream (docs/mesh-stream.md) in place of the
// file; here the stream is read back and decoded as untrusted bytes, then shaped as the
// desktop shapes the contained reader's answer.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "import/import.h"
#include "model/loader.h"

int import_object(Object3D& object, const char* path, const ImportOptions&, ImportReport* report) {
  object_reset(object);
  if (report) *report = ImportReport{};
  FILE* file = std::fopen(path, "rb");
  if (!file) return LOAD_CANNOT_OPEN;
  std::fclose(file);
  load_set_error_detail("models are not shaped in the page yet");
  return LOAD_UNREADABLE;
}
