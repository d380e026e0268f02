// The viewer's entry point: the two informational switches, the platform's start-up
// checks, then start-up, the frame loop and the exit routine.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/session.h"

namespace {

void print_help() {
  std::printf(
      "Usage: zolt [-record]\n"
      "ZOLT %s, a real-time 3D object viewer. Run it in its data directory.\n"
      "\n"
      "  -record      record the run into DEMO.REC (needs a mouse)\n"
      "  --help       show this text\n"
      "  --version    show the version\n"
      "\n"
      "Environment:\n"
      "  ZOLT_VIDEO=sdl|headless    display backend (default sdl)\n"
      "  ZOLT_SCALE=1..8            window scale (default 3: 960x720)\n"
      "  ZOLT_FILTER=sharp|nearest|linear  scaling (default sharp)\n"
      "  ZOLT_SCREENSHOTS=DIR       folder for F12 screenshots\n"
      "  ZOLT_FPS=N                 frame pacing, 0 = unpaced (default 70)\n"
      "  ZOLT_MOUSE=0               behave as if no mouse answered\n"
      "  ZOLT_FRAMES=N              end the run after N frames\n"
      "  ZOLT_INPUT=FILE            scripted input: 'FRAME mouse BUTTONS X Y' or 'FRAME key CODE'\n"
      "  ZOLT_CAPTURE=PATTERN       write frames as PNG, e.g. shots/f%%05d.png\n"
      "  ZOLT_CAPTURE_EVERY=N       capture every Nth frame (default 1)\n"
      "  ZOLT_FRAMELOG=FILE         one line per frame: number, picture and palette CRC, view\n"
      "  ZOLT_THREADS=1..64         threads that draw each frame (default: cores, up to 8)\n"
      "\n"
      "Keys: right button opens the menu, left button chooses; x/z step the polygon\n"
      "highlight; Escape quits; F12 screenshot; Alt+Enter or F11 fullscreen;\n"
      "Ctrl+F10 captures the mouse.\n",
      ZOLT_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    print_help();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zolt %s\n", ZOLT_VERSION);
    return 0;
  }
  if (platform_init() != 0) return 1;
  app_start(argc, argv);
  run_frame_loop();
  fatal_exit("");
}
