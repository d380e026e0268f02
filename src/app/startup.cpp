// Start-up in its fixed order.
#include <cstring>

#include "app/app.h"
#include "app/catalogue.h"
#include "app/frame_loop.h"
#include "app/object_loading.h"
#include "app/recorder.h"
#include "gfx2d/archive.h"
#include "gfx2d/pcx.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "platform/backend.h"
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
  if (archive_open("zolt.qav", "rb") != 0) fatal_exit("ERROR OPENING DATA FILE \"ZOLT.QAV\" !!!");
  if (load_picture("pointer.pcx", pointer_picture, nullptr) != 0) {
    fatal_exit("ERROR OPENING POINTER!!\n\"pointer.pcx\" EXPECTED.");
  }
  if (load_picture("about.pcx", about_picture, nullptr) != 0) {
    fatal_exit("ERROR OPENING ABOUT-PICTURE!!\n\"about.pcx\" EXPECTED.");
  }
  if (load_picture("cockpit.pcc", cockpit_overlay, nullptr) != 0 ||
      overlay_prepare(cockpit_overlay, cockpit_overlay) != 0) {
    fatal_exit("ERROR LOADING COCKPIT!!\n\"cockpit.pcc\" EXPECTED.");
  }
  if (font_load(ui_font, "font6x7.pcx") != 0) {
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

}  // namespace

void app_start(int argc, char** argv) {
  loop_state = FrameLoopState{};
  trig_tables_init();
  render_set_threads(session_config().threads);  // one thread draws when no more are given
  set_tick_rate(DEFAULT_TICK_RATE);
  mouse_present = mouse_reset() == 0;
  mouse_hide();
  allocate_buffers();
  setup_main_menu();
  load_pictures();
  build_catalogue(&root_menu[1 + MENU_OPEN]);
  start_display();
  loop_state.meter = FrameRateMeter{};
  if (picture_checksum(about_picture) != ABOUT_PICTURE_CHECKSUM) fatal_exit("");
  record_demo = argc >= 2 && std::strcmp(argv[1], "-record") == 0 && mouse_present;
  if (load_object(DEFAULT_OBJECT) != 0) fatal_exit("");
  if (record_demo) {
    recorder_start_recording();
  } else if (recorder_load("DEMO.REC") == 0) {
    loop_state.highlight_index = -1;
    loop_state.demo = DEMO_START;
  }
}
