// load_object: one object replaces the current one. GEO and GEM files keep the DOS
// program's rules; every other model goes through the import module.
#include "app/object_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/view.h"
#include "import/import.h"
#include "math3d/transform.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/shading.h"
#include "platform/display.h"
#include "render/render.h"
#include "ui/message_box.h"

namespace {

void report_load_failure(int result, const char* path, int open_error) {
  if (load_message(result) == nullptr) return;
  char text[MESSAGE_TEXT_BYTES];
  load_describe_failure(text, sizeof text, result, path, open_error);
  message_box(STOP_TITLE, "%s", text);
}

// Places the view in front of the new object; See Object keeps its angles and rates.
void place_view(Object3D& object) {
  view_state.speed_unit = (object.bbox_size[0] + object.bbox_size[1] + object.bbox_size[2]) / 200;
  view_state.cam_x = 0;
  view_state.cam_z = object_view_distance(object);
  Transform* saved = current_transform;
  current_transform = &object.transform;
  transform_identity();
  current_transform = saved;
  if (view_state.control_mode != MODE_SEE_OBJECT) reset_view();
}

// Thousands separated by commas, as in 412,000.
void format_count(char* out, size_t size, int64_t n) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
  size_t at = 0;
  for (int i = 0; i < length && at + 1 < size; ++i) {
    if (i > 0 && (length - i) % 3 == 0 && at + 2 < size) out[at++] = ',';
    out[at++] = digits[i];
  }
  out[at] = '\0';
}

// Takes the object on screen out of the scene and frees it.
void release_current_object() {
  if (current_object.vertex_capacity == 0) return;
  render_detach(scene, current_object);
  object_free(&current_object);
}

// The window title names the object by its file's name in upper case, as DOS showed it (the
// Open menu's entries name theirs more exactly: catalogue.cpp).
void name_in_title(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  char upper[256];
  size_t n = 0;
  for (; name[n] && n + 1 < sizeof upper; ++n) {
    upper[n] = name[n] >= 'a' && name[n] <= 'z' ? static_cast<char>(name[n] - 'a' + 'A') : name[n];
  }
  upper[n] = '\0';
  display_set_title_subject(upper);
}

// The shading mode, the scene and the view for an object that loaded from path (its callers
// set the palette); 0, or 2 when the render context had no room for it.
int show_loaded_object(const char* path) {
  name_in_title(path);
  if (view_state.shading_mode != SHADING_LAMBERT) {
    object_set_flags(current_object, static_cast<uint16_t>(view_state.shading_mode));
  }
  if (render_attach(scene, current_object) != 0) {
    message_box(STOP_TITLE, "Sorry, insufficient free memory\nto display the object");
    return 2;
  }
  place_view(current_object);
  return 0;
}

// A model of another format: it is read into an object of its own first, so a file that
// cannot be read leaves the previous object on the screen. Its message names the file without
// its folders (the message box line is short). Imports are cut so they load with no split;
// the status line tells when a large model was simplified.
int load_model(const char* path) {
  static Object3D incoming;
  ImportReport report;
  errno = 0;
  const int result = import_object(incoming, path, ImportOptions{}, &report);
  const int open_error = errno;
  if (result != LOAD_OK) {
    const char* slash = std::strrchr(path, '/');
    report_load_failure(result, slash != nullptr ? slash + 1 : path, open_error);
    return 1;
  }
  release_current_object();
  object_move(current_object, incoming);
  render_use_ramps16(scene);
  palette_write(&UI_PALETTE[0][0], 0, UI_PALETTE_ENTRIES);
  if (report.triangles_after > 0) {
    char before[32], after[32];
    format_count(before, sizeof before, report.triangles_before);
    format_count(after, sizeof after, report.triangles_after);
    show_status_format(500, "Simplified from %s to %s triangles", before, after);
  } else {
    show_status("", 100);
  }
  return show_loaded_object(path);
}

}  // namespace

int load_object(const char* path) {
  return load_object_as(path, path != nullptr && is_geo_path(path));
}

int load_object_as(const char* path, bool geo) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (!is_object_file_path(path)) return load_model(path);
  release_current_object();
  object_reset(current_object);

  int32_t splits = 0;
  int result;
  errno = 0;
  if (geo) {
    result = load_geo(current_object, path, &splits);
    if (result == LOAD_OK) render_use_ramps16(scene);
  } else {
    result = load_gem(current_object, path, &splits);
    if (result == LOAD_OK) render_use_ramp128(scene);
  }
  const int open_error = errno;
  if (result == LOAD_OK) palette_write(&UI_PALETTE[0][0], 0, UI_PALETTE_ENTRIES);
  if (splits > 0) {
    show_status_format(500, "%ld bad polygons were split !", static_cast<long>(splits));
  } else {
    show_status("", 100);
  }
  if (result != LOAD_OK) {
    display_set_title_subject(nullptr);  // the object that was on the screen is gone
    report_load_failure(result, path, open_error);
    return 1;
  }
  return show_loaded_object(path);
}
