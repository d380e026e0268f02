// Start-up in its fixed order.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/catalogue.h"
#include "app/data_file.h"
#include "app/frame_loop.h"
#include "app/object_loading.h"
#include "app/recorder.h"
#include "app/timedemo.h"
#include "desktop/data_path.h"
#include "desktop/run.h"
#include "gfx2d/archive.h"
#include "gfx2d/pcx.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/message_box.h"

namespace {

int16_t open_pressed() {
  return pointer_buttons == MOUSE_RIGHT;
}
int16_t select_pressed() {
  return pointer_buttons == MOUSE_LEFT;
}
int16_t menu_pointer_x() {
  return pointer_x;
}
int16_t menu_pointer_y() {
  return pointer_y;
}

void setup_main_menu() {
  main_menu.font = &ui_font;
  main_menu.item_count = 7;
  main_menu.items = &root_menu[1];
  main_menu.highlight = -1;
  main_menu.light_colour = 4;
  main_menu.face_colour = 5;
  main_menu.shadow_colour = 6;
  main_menu.highlight_colour = 7;
  main_menu.child_active = 0;
  main_menu.child = nullptr;
  main_menu.select_was_down = 0;
  main_menu.state = MENU_CLOSED;
  main_menu.open_pressed = open_pressed;
  main_menu.cancel_pressed = open_pressed;
  main_menu.select_pressed = select_pressed;
  main_menu.pointer_x = menu_pointer_x;
  main_menu.pointer_y = menu_pointer_y;
  main_menu.hide_pointer = mouse_hide;
  main_menu.show_pointer = mouse_show;
}

void allocate_buffers() {
  if (bitmap_alloc(back_buffer, SCREEN_WIDTH, SCREEN_HEIGHT, 8, nullptr) != 0) {
    fatal_exit("ERROR ALLOCATING BUFMAP !!");
  }
  bitmap_clear(back_buffer);
  if (bitmap_alloc(fast_map, SCREEN_WIDTH, SCREEN_HEIGHT, 8, nullptr) != 0) {
    fatal_exit("ERROR ALLOCATING FASTMAP !!");
  }
}

void load_pictures() {
  char path[DATA_PATH_BYTES];
  if (archive_open(data_file("zolt.qav", path, sizeof path), "rb") != 0) {
    fatal_exit("ERROR OPENING DATA FILE \"ZOLT.QAV\" !!!");
  }
  if (load_picture(data_file("pointer.pcx", path, sizeof path), pointer_picture, nullptr) != 0) {
    fatal_exit("ERROR OPENING POINTER!!\n\"pointer.pcx\" EXPECTED.");
  }
  if (load_picture(data_file("about.pcx", path, sizeof path), about_picture, nullptr) != 0) {
    fatal_exit("ERROR OPENING ABOUT-PICTURE!!\n\"about.pcx\" EXPECTED.");
  }
  if (load_picture(data_file("cockpit.pcc", path, sizeof path), cockpit_overlay, nullptr) != 0 ||
      overlay_prepare(cockpit_overlay, cockpit_overlay) != 0) {
    fatal_exit("ERROR LOADING COCKPIT!!\n\"cockpit.pcc\" EXPECTED.");
  }
  if (font_load(ui_font, data_file("font6x7.pcx", path, sizeof path)) != 0) {
    fatal_exit("ERROR LOADING FONTS!!\n\"font6x7.pcx\" EXPECTED.");
  }
  message_box_setup(&back_buffer, &ui_font);
}

void start_display() {
  set_video_mode(VIDEO_MODE_320X200);
  scene.target = &back_buffer;
  render_set_viewport(scene, static_cast<int16_t>(back_buffer.width),
                      static_cast<int16_t>(back_buffer.height));
  main_menu.target = &back_buffer;
  mouse_set_range(0, 0, 639, static_cast<int16_t>(SCREEN_HEIGHT - 1));
  transform_identity();
}

// The recording to time, read before the window opens: one that cannot be played ends the
// run with the reason and status 2.
void load_timed_recording(const char* name) {
  char found[DATA_PATH_BYTES];
  const char* path = data_file(name, found, sizeof found);
  if (recorder_load(path) == 0) {
    if (timedemo_begin(static_cast<uint32_t>(recorder.buttons.limit)) == 0) return;
    app_exit(2, "timedemo: out of memory");
  }
  char line[1024];
  FILE* file = res_open(path, "rb");
  if (file) {
    res_close(file);
    std::snprintf(line, sizeof line, "timedemo: cannot play %s: not a ZOLT recording", path);
  } else {
    std::snprintf(line, sizeof line, "timedemo: cannot play %s: %s", path, std::strerror(errno));
  }
  app_exit(2, line);
}

// The first file named on the command line is the start object; one that cannot be read
// has shown its message box, the default object stands in, and the run ends with status 3.
void load_start_object(const Options& options) {
  char found[DATA_PATH_BYTES];
  const char* path = data_file(DEFAULT_OBJECT, found, sizeof found);
  if (options.file_count > 0) {
    // Listed already: this finds its entry, or the reason it could not be listed. A model
    // read in the background that fails brings the default object then.
    const int entry = catalogue_add_file(options.files[0]);
    loading_fall_back_to(path);
    if (entry >= 0 && open_catalogue_entry(entry) == 0) return;
    loading_fall_back_to(nullptr);
    if (entry < 0) catalogue_report_refusal(options.files[0], entry);
    end_status = EXIT_FILE_UNREAD;
  }
  if (load_object(path) != 0) fatal_exit("");
  catalogue_current = catalogue_find_file(path);  // the arrows step on from its entry
}

// The recording: made (-record), timed (--timedemo), or played as the demo when nothing
// says otherwise (a file named on the command line, or --no-demo).
void start_demo(const Options& options) {
  if (record_demo) {
    recorder_start_recording();
    return;
  }
  if (options.timedemo) {
    loop_state.play_once = true;
  } else if (!options.demo || options.file_count > 0 || recorder_load_demo() != 0) {
    return;
  }
  loop_state.highlight_index = -1;
  loop_state.demo = DEMO_START;
}

}  // namespace

void app_start(const Options& options) {
  loop_state = FrameLoopState{};
  trig_tables_init();
  render_set_threads(desktop_threads());  // one thread draws when no more are given
  set_tick_rate(DEFAULT_TICK_RATE);
  mouse_present = mouse_reset() == 0;
  mouse_hide();
  allocate_buffers();
  setup_main_menu();
  load_pictures();
  build_catalogue(&root_menu[1 + MENU_OPEN]);
  // The files named on the command line join the Open menu; one that cannot be listed
  // (missing, empty, no 8.3 name to show) is left out, and the run ends with status 3.
  for (int i = 0; i < options.file_count; ++i) {
    if (catalogue_add_file(options.files[i]) < 0) end_status = EXIT_FILE_UNREAD;
  }
  if (options.timedemo) load_timed_recording(options.timedemo);
  start_display();
  loop_state.meter = FrameRateMeter{};
  // The About picture is checked, as it always was; a changed one says so and ends the run.
  if (picture_checksum(about_picture) != ABOUT_PICTURE_CHECKSUM) {
    app_exit(1,
             "zolt: about.pcx is not the About picture ZOLT comes with: it is checked, and a "
             "changed one stops the viewer (put the original back, or reinstall ZOLT)");
  }
  record_demo = options.record && mouse_present;
  load_start_object(options);
  start_demo(options);
}
