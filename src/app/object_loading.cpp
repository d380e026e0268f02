// load_object: one object replaces the current one.
#include "app/object_loading.h"

#include <cerrno>

#include "app/app.h"
#include "app/view.h"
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
  switch (result) {
    case LOAD_CANNOT_OPEN:
      message_box(STOP_TITLE, LOAD_CANNOT_OPEN_MESSAGE, path, static_cast<long>(open_error));
      break;
    case LOAD_BAD_MAGIC:
    case LOAD_NO_MEMORY:
      message_box(STOP_TITLE, load_message(result), path);
      break;
    case LOAD_TOO_MANY_VERTICES:
      message_box(STOP_TITLE, LOAD_TOO_MANY_VERTICES_MESSAGE);
      break;
    case LOAD_MALFORMED:
      message_box(STOP_TITLE, LOAD_MALFORMED_MESSAGE, path, load_error_detail());
      break;
    default:
      break;
  }
}

// Places the view in front of the new object; See Object keeps its angles and rates.
void place_view(Object3D& object) {
  view_state.speed_unit = (object.bbox_size[0] + object.bbox_size[1] + object.bbox_size[2]) / 200;
  view_state.cam_x = 0;
  view_state.cam_z =
      object.bbox_size[0] > object.bbox_size[1] ? object.bbox_size[0] : object.bbox_size[1];
  Transform* saved = current_transform;
  current_transform = &object.transform;
  transform_identity();
  current_transform = saved;
  if (view_state.control_mode != MODE_SEE_OBJECT) reset_view();
}

}  // namespace

int load_object(const char* path) {
  return load_object_as(path, path != nullptr && is_geo_path(path));
}

int load_object_as(const char* path, bool geo) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (current_object.vertex_capacity != 0) {
    render_detach(scene, current_object);
    object_free(&current_object);
  }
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
    report_load_failure(result, path, open_error);
    return 1;
  }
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
