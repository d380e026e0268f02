// load_object: one object replaces the current one. GEO and GEM files keep the DOS
// program's rules; every other model goes through the import module.
#include "app/object_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/view.h"
#include "desktop/run.h"
#include "import/import.h"
#include "math3d/transform.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/shading.h"
#include "platform/display.h"
#include "platform/session.h"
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

// The import under way in the background.
struct ModelLoading {
  ImportJob* job = nullptr;
  char path[4096] = "";
  char name[256] = "";       // its base name, as the status line and the message box show it
  char fallback[4096] = "";  // shown when it fails and no object is on the screen
  char title[256] = "";      // the window title's subject once it is shown, "" for its name
  int64_t shown_second = -1;
};
ModelLoading loading;

constexpr uint32_t STATUS_HOLD = 0xFFFFFFFFu;  // shown until replaced

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// A name cut in its middle with "..." so that it takes at most `room` characters.
void shortened(char* out, size_t size, const char* name, int room) {
  const auto length = static_cast<int>(std::strlen(name));
  if (room < 8 || length <= room) {
    std::snprintf(out, size, "%s", name);
    return;
  }
  const int head = (room - 3) / 2, tail = room - 3 - head;
  std::snprintf(out, size, "%.*s...%s", head, name, name + length - tail);
}

// A model's failure in a message box that keeps its long name and reason readable: the base
// name (cut in its middle when it is longer than a line), the reason wrapped below.
void report_model_failure(int result, const char* path, int open_error) {
  if (load_message(result) == nullptr) return;
  const int line = message_box_line_length();
  char name[256];
  shortened(name, sizeof name, base_name(path), line > 0 ? line - 2 : 0);
  char text[MESSAGE_TEXT_BYTES];
  load_describe_failure(text, sizeof text, result, name, open_error);
  message_box_wrapped(STOP_TITLE, text);
}

// The model imported into `incoming` replaces the object on the screen.
int show_model(Object3D& incoming, const ImportReport& report, const char* path) {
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

// With no object on the screen (a start object that did not come), the stand-in is loaded.
void fall_back() {
  if (current_object.vertex_capacity != 0 || loading.fallback[0] == '\0') return;
  char fallback[sizeof loading.fallback];
  std::memcpy(fallback, loading.fallback, sizeof fallback);
  loading.fallback[0] = '\0';
  if (load_object(fallback) != 0) fatal_exit("");
}

// The end of an import: the model shown, or its message and the object that stays (the
// fallback when there is none).
int end_model(int result, Object3D& incoming, const ImportReport& report, const char* path) {
  const int open_error = errno;
  if (result == LOAD_OK) {
    loading.fallback[0] = '\0';
    const int shown = show_model(incoming, report, path);
    if (loading.title[0] != '\0') display_set_title_subject(loading.title);
    loading.title[0] = '\0';
    return shown;
  }
  loading.title[0] = '\0';
  show_status("", 100);
  report_model_failure(result, path, open_error);
  fall_back();
  return 1;
}

// Gives up the import under way without a word.
void loading_cancel_quietly() {
  if (loading.job == nullptr) return;
  import_cancel(loading.job);
  loading.job = nullptr;
  loading.title[0] = '\0';
  show_status("", 100);
}

// The run's import options: the up axis the user names (--up), numbered as ImportUp.
static_assert(IMPORT_UP_POS_X == 1 && IMPORT_UP_NEG_Z == 6, "--up counts +X, -X, ... -Z from 1");
ImportOptions run_import_options() {
  ImportOptions options;
  options.up = static_cast<ImportUp>(desktop_up());
  return options;
}

// A model of another format: it is read into an object of its own first, so a file that
// cannot be read leaves the previous object on the screen. In the window it is read in the
// background; runs on the virtual clock wait for it. Imports are cut so they load with no split;
// the status line tells when a large model was simplified.
int load_model(const char* path) {
  loading_cancel_quietly();
  // From the first model on a reader waits for the next: who opens one opens another.
  import_keep_reader_ready(true);
  if (platform_virtual_clock()) {
    static Object3D incoming;
    ImportReport report;
    errno = 0;
    const int result = import_object(incoming, path, run_import_options(), &report);
    return end_model(result, incoming, report, path);
  }
  loading.job = import_begin(path, run_import_options());
  if (loading.job == nullptr) {
    report_model_failure(LOAD_NO_MEMORY, path, 0);
    return 1;
  }
  std::snprintf(loading.path, sizeof loading.path, "%s", path);
  shortened(loading.name, sizeof loading.name, base_name(path), 32);
  loading.shown_second = -1;
  loading_step();
  return 0;
}

}  // namespace

int load_object(const char* path) {
  return load_object_as(path, path != nullptr && is_geo_path(path));
}

int load_object_as(const char* path, bool geo) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (!is_object_file_path(path)) return load_model(path);
  loading_cancel_quietly();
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

void loading_step() {
  if (loading.job == nullptr) return;
  if (!import_done(loading.job)) {
    const int64_t second = import_elapsed_ms(loading.job) / 1000;
    if (second != loading.shown_second) {
      loading.shown_second = second;
      show_status_format(STATUS_HOLD, "Reading %s (%lld s)", loading.name,
                         static_cast<long long>(second));
    }
    return;
  }
  static Object3D incoming;
  ImportReport report;
  ImportJob* job = loading.job;
  loading.job = nullptr;
  const int result = import_finish(job, incoming, &report);
  end_model(result, incoming, report, loading.path);
}

bool loading_active() {
  return loading.job != nullptr;
}

bool loading_cancel() {
  if (loading.job == nullptr) return false;
  loading_cancel_quietly();
  fall_back();
  show_status_format(300, "Stopped reading %s", loading.name);
  return true;
}

bool loading_title_when_shown(const char* subject) {
  if (loading.job == nullptr) return false;
  std::snprintf(loading.title, sizeof loading.title, "%s", subject);
  return true;
}

void loading_fall_back_to(const char* path) {
  std::snprintf(loading.fallback, sizeof loading.fallback, "%s", path != nullptr ? path : "");
}

void loading_end() {
  loading_cancel_quietly();
  import_wait_cancelled();
  import_keep_reader_ready(false);
}
