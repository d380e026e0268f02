// The frame loop and the commands of the menu.
#include "app/frame_loop.h"

#include <cstdio>

#include "app/app.h"
#include "app/catalogue.h"
#include "app/data_file.h"
#include "app/object_loading.h"
#include "app/recorder.h"
#include "app/timedemo.h"
#include "app/view.h"
#include "desktop/data_path.h"
#include "desktop/notice.h"
#include "desktop/run.h"
#include "model/shading.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/session.h"

// Takes the viewer through one frame after another, from input to the presented picture. The demo
// step runs before the pointer is read, so a restarted recording supplies that same frame's input,
// and the scene is composed and saved before the menu runs on top of it. Menu choices and dropped
// files both end in run_command, which changes the shared view state, the current object and the
// loop state. A false result from the key or command step travels up through run_frame and ends
// the loop.
FrameLoopState loop_state;
uint8_t pointer_buttons = 0;
int16_t pointer_x = 0;
int16_t pointer_y = 0;

namespace {

constexpr uint32_t DEMO_STATUS_TICKS = 1500;
constexpr uint32_t NOTICE_TICKS = 300;

// A demo played once ends when its recording has run out, or when a click took it over.
bool play_once_goes_on(FrameLoopState& state) {
  // Returning before the assignment leaves played_through false, which is how the exit code tells
  // a run that was broken off from one that finished.
  if (state.demo == DEMO_OFF) return false;
  state.played_through = recorder_at_end();
  return !state.played_through;
}

// The index is tested against the present object: -1 means no highlight, and an index beyond the
// count would write outside the polygon array.
void restore_highlighted_polygon(FrameLoopState& state) {
  if (state.highlight_index < 0 || state.highlight_index >= current_object.polygon_count) return;
  Polygon& polygon = current_object.polygons[state.highlight_index];
  polygon.colour = state.saved_colour;
  polygon.flags &= static_cast<uint16_t>(~(POLY_FIXED_COLOUR | POLY_TWO_SIDED));
}

// The demo's bookkeeping at the top of a frame: a (re)start, or the wrap at its end.
void demo_step(FrameLoopState& state) {
  char path[DATA_PATH_BYTES];
  if (state.demo == DEMO_START) {
    view_state.shading_mode = SHADING_LAMBERT;
    view_state.control_mode = MODE_SEE_OBJECT;
    // load_object leaves the angles alone in See Object mode, so the view has to be reset here for
    // the replayed input to start from a known position.
    reset_view();
    load_object(data_file(DEFAULT_OBJECT, path, sizeof path));
    recorder_play();
    // The old index belonged to the replaced object; kept, it would make the next highlight step
    // paint a saved colour onto a polygon of the new one.
    state.highlight_index = -1;
    if (!mouse_present) show_status("No mouse detected, running in DEMO mode.", DEMO_STATUS_TICKS);
    state.demo = DEMO_PLAYING;
  } else if (state.demo == DEMO_PLAYING && recorder_at_end()) {
    load_object(data_file(DEFAULT_OBJECT, path, sizeof path));
    state.highlight_index = -1;
  }
}

// The frame's pointer, live, recorded or replayed; x halved to the screen's columns.
void read_pointer() {
  uint8_t buttons = 0;
  int16_t x = 0, y = 0;
  recorder_read_input(&buttons, &x, &y);
  pointer_buttons = buttons;
  pointer_x = static_cast<int16_t>(x >> 1);
  pointer_y = y;
}

constexpr int SCAN_RIGHT = 77;  // the PC's scan codes of the arrow keys
constexpr int SCAN_LEFT = 75;
constexpr int KEY_ENTER = 13;

// Ends a demo and drops its recording.
void stop_demo(FrameLoopState& state) {
  // Without a demo the recorder is left alone, so a recording being made goes on.
  if (state.demo == DEMO_OFF) return;
  recorder_stop();
  state.demo = DEMO_OFF;
  recorder_free();
}

// The keys a model viewer's users expect, which the DOS program left unused: Right and Left
// open the next and the previous entry of the Open menu, Enter goes back to the first view.
// Like a dropped file they end a demo, but not the demo of a run without a mouse, which
// nothing takes over; while a demo is recorded they do nothing, since the recording holds
// only the mouse.
void viewer_key(FrameLoopState& state, int key, bool scan_code) {
  const int direction = !scan_code ? 0 : key == SCAN_RIGHT ? 1 : key == SCAN_LEFT ? -1 : 0;
  const bool enter = !scan_code && key == KEY_ENTER;
  if ((!direction && !enter) || record_demo || (state.demo != DEMO_OFF && !mouse_present)) return;
  stop_demo(state);
  if (enter) {
    view_first(current_object);
    return;
  }
  open_catalogue_neighbour(direction);
  state.highlight_index = -1;
  if (state.backdrop != BACKDROP_LIVE) state.backdrop = BACKDROP_REFRESH;
}

// At most one key a frame. Returns false for Escape. The code after a 0 is a key's scan
// code; it is still compared with Escape, 'x' and 'z' as the DOS program did.
bool handle_key(FrameLoopState& state) {
  if (!key_available()) return true;
  const int key = key_read();
  const bool scan_code = state.scan_code_next;
  state.scan_code_next = key == 0 && !scan_code;
  // Escape stops a model being read, and quits only when none is.
  if (key == KEY_ESCAPE) return loading_cancel();
  if (key == 'x') highlight_step(state, true);
  if (key == 'z') highlight_step(state, false);
  viewer_key(state, key, scan_code);
  return true;
}

// The mouse wheel moves the camera nearer or farther in See Object, while the menu does not
// own the pointer; like a click it ends a demo, and it does nothing while a demo is recorded.
// Without a mouse driver it never turns.
void handle_wheel(FrameLoopState& state) {
  const int notches = mouse_wheel();
  if (!notches || record_demo) return;
  stop_demo(state);
  if (view_state.control_mode == MODE_SEE_OBJECT && main_menu.state <= MENU_BUILD) {
    view_wheel(current_object, notches, back_buffer.height);
  }
}

// The scene, or the saved backdrop while it is frozen; then the save that freezes it.
void compose_scene(FrameLoopState& state) {
  // A frozen frame copies the saved picture instead of rendering, which leaves the time to the
  // menu.
  if (state.backdrop == BACKDROP_FROZEN) {
    bitmap_copy(back_buffer, fast_map, 0, 0);
  } else {
    render_prepare(scene);
    render_clear(scene);
    render_draw(scene);
  }
  state.fps_tenths = frame_rate_tenths(state.meter, tick_rate);
  // With the menu open, a rate of 85 (8.5 frames a second) is below 100, so the finished scene is
  // saved and frozen. A later rise in the rate does not thaw it: the test just fails, and
  // run_frame releases the backdrop when the menu is gone. BACKDROP_REFRESH forces a save at any
  // rate, after a fresh render.
  if ((main_menu.state != MENU_CLOSED && state.fps_tenths < FREEZE_BELOW) ||
      state.backdrop == BACKDROP_REFRESH) {
    bitmap_copy(fast_map, back_buffer, 0, 0);
    state.backdrop = backdrop_after_save(state.fps_tenths);
  }
}

// The cockpit and the two text lines.
void draw_overlays(const FrameLoopState& state) {
  if (view_state.control_mode == MODE_COCKPIT) {
    overlay_draw(cockpit_overlay, back_buffer, 0,
                 static_cast<int16_t>(back_buffer.height - cockpit_overlay.height));
  }
  const int16_t line = ui_font.glyph_height;
  draw_textf(ui_font, back_buffer, 0, static_cast<int16_t>(line + ui_font.y_offset), TEXT_COLOUR,
             "Frames/Sec = %4.1f", state.fps_tenths * 0.1);
  // The age is an unsigned difference, so it stays right when a 32-bit tick count wraps. A
  // duration of 300 shows the text for ages 0 to 300.
  if (static_cast<uint32_t>(clock_now() - status_start) <= status_duration) {
    draw_text(ui_font, back_buffer, 0, static_cast<int16_t>(2 * line + ui_font.y_offset),
              status_text, TEXT_COLOUR);
  }
}

// A live click ends a demo.
void demo_stop_on_click(FrameLoopState& state) {
  // The mouse is asked directly because pointer_buttons holds the replayed buttons during a demo,
  // and the recording's own clicks would end it.
  if (mouse_present && mouse_buttons() != 0) stop_demo(state);
}

void close_menu() {
  if (main_menu.state >= MENU_OPENING && main_menu.state <= MENU_SHOWN) {
    main_menu.state = MENU_CLOSING;
    menu_draw(main_menu, nullptr, 0, 0, nullptr);
  }
}

void set_frame_note(const FrameLoopState& state) {
  char note[160];
  std::snprintf(
      note, sizeof note, "mode=%d shading=%d yaw=%.9g pitch=%.9g cam_x=%d cam_z=%d menu=%d demo=%d",
      view_state.control_mode, static_cast<int>(view_state.shading_mode),
      static_cast<double>(view_state.yaw), static_cast<double>(view_state.pitch), view_state.cam_x,
      view_state.cam_z, static_cast<int>(main_menu.state), static_cast<int>(state.demo));
  desktop_set_frame_note(note);
}

// A file dropped on the window ends a demo and is opened as if chosen from Open, joining
// the Open menu; one that cannot be listed gets its message box, and the object on screen
// stays.
void open_dropped_file(FrameLoopState& state) {
  char path[INPUT_DROP_PATH_MAX];
  if (!input_take_drop(path, sizeof path)) return;
  const int entry = catalogue_add_file(path);
  if (entry >= 0) {
    stop_demo(state);  // the user wants to see this file, not the demo's objects
    // Going through run_command also drops the highlight and refreshes a frozen backdrop, which
    // opening the entry directly would not do.
    run_command(state, MENU_OPEN, entry);
  } else {
    catalogue_report_refusal(path, entry);
  }
}

}  // namespace

bool run_frame(FrameLoopState& state) {
  if (state.play_once && !play_once_goes_on(state)) return false;
  timedemo_frame_begins();
  platform_frame_begin();
  demo_step(state);
  read_pointer();
  frame_rate_start(state.meter, ticks_now());
  if (!handle_key(state)) return false;
  loading_step();
  handle_wheel(state);
  update_view(PointerState{pointer_buttons, pointer_x, pointer_y}, main_menu.state > MENU_BUILD,
              current_object, back_buffer.height);
  compose_scene(state);
  char notice[STATUS_TEXT_BYTES];
  if (notice_take(notice, sizeof notice)) show_status(notice, NOTICE_TICKS);
  draw_overlays(state);
  demo_stop_on_click(state);
  const int32_t choice = menu_run(main_menu);
  if (state.backdrop == BACKDROP_FROZEN && main_menu.state <= MENU_BUILD) {
    state.backdrop = BACKDROP_LIVE;
  }
  const int32_t item = static_cast<int16_t>(choice & 0xFFFF);
  const int32_t sub = static_cast<int16_t>(static_cast<uint32_t>(choice) >> 16);
  if (item >= MENU_OPEN && item <= MENU_QUIT && !run_command(state, item, sub)) {
    return false;
  }
  open_dropped_file(state);
  about_step(state.about_effect);
  bitmap_copy_transparent(back_buffer, pointer_picture,
                          static_cast<int16_t>(pointer_x - pointer_picture.width / 2),
                          static_cast<int16_t>(pointer_y - pointer_picture.height / 2));
  if (desktop_frame_log_open()) set_frame_note(state);
  present_frame(back_buffer);
  frame_rate_end(state.meter, ticks_now());
  timedemo_frame_ends();
  return true;
}

BackdropState backdrop_after_save(int32_t fps_tenths) {
  return fps_tenths < FREEZE_BELOW ? BACKDROP_FROZEN : BACKDROP_LIVE;
}

void highlight_step(FrameLoopState& state, bool forward) {
  const int32_t count = current_object.polygon_count;
  if (count == 0) return;
  // The old polygon is restored before the new one is saved. In an object of one polygon they are
  // the same, and the other order would save the highlight colour as the original.
  restore_highlighted_polygon(state);
  if (forward) {
    // With 12 polygons, 11 steps forward to 0 and 0 steps back to 11; from -1, forward gives 0 and
    // backward gives 11.
    state.highlight_index = state.highlight_index + 1 >= count ? 0 : state.highlight_index + 1;
  } else {
    state.highlight_index = state.highlight_index - 1 < 0 ? count - 1 : state.highlight_index - 1;
  }
  Polygon& polygon = current_object.polygons[state.highlight_index];
  state.saved_colour = polygon.colour;
  polygon.colour = HIGHLIGHT_COLOUR;
  polygon.flags |= POLY_FIXED_COLOUR | POLY_TWO_SIDED;
}

bool run_command(FrameLoopState& state, int32_t item, int32_t sub) {
  switch (item) {
    case MENU_OPEN:
      open_catalogue_entry(sub);
      state.highlight_index = -1;
      if (state.backdrop != BACKDROP_LIVE) state.backdrop = BACKDROP_REFRESH;
      return true;
    case MENU_CONTROL_MODE:
      if ((view_state.control_mode == MODE_SEE_OBJECT && sub == 1) || sub == 2) view_state.yaw = 0;
      view_state.control_mode = static_cast<ControlMode>(sub);
      return true;
    case MENU_RENDERING:
      if (sub >= SHADING_LAMBERT && sub <= SHADING_PHONG) {
        view_state.shading_mode = static_cast<ShadingMode>(sub);
      }
      // The old mode's bits go before the new mode's are set, so that two modes do not mix in one
      // polygon.
      object_clear_flags(current_object, static_cast<uint16_t>(~POLY_SHADING_MASK));
      state.backdrop = BACKDROP_REFRESH;
      object_set_flags(current_object, static_cast<uint16_t>(view_state.shading_mode));
      return true;
    case MENU_DEMO:
      if (recorder_load_demo() == 0) {
        close_menu();
        state.demo = DEMO_START;
      }
      return true;
    case MENU_ABOUT:
      about_start(state.about_effect, &back_buffer, &about_picture, 10, 128, 20,
                  state.fps_tenths > 20 ? 1 : 0, 4 * tick_rate);
      return true;
    case MENU_QUIT:
      // During a demo, Quit starts the demo again instead of ending the loop. A live click has
      // already stopped the demo before the menu runs, so this serves a Quit replayed from the
      // recording.
      if (state.demo == DEMO_OFF) return false;
      recorder_stop();
      close_menu();
      state.demo = DEMO_START;
      return true;
    default:
      return true;
  }
}

void run_frame_loop() {
  while (run_frame(loop_state)) {
  }
}
