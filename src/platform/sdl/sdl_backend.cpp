// The SDL backend (in progress): display check only.
#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "platform/backend.h"

namespace {
int init(const PlatformConfig&) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "ZOLT_VIDEO=sdl: no display available (%s); set ZOLT_VIDEO=headless to run without a window\n", SDL_GetError());
    return -1;
  }
  return 0;
}
void shutdown() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
void nothing() {}
bool wait_event(int ms) { SDL_Delay(static_cast<Uint32>(ms)); return true; }
uint64_t now_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch()).count());
}
const Backend SDL_BACKEND{"sdl", init, shutdown, nothing, nothing, nothing, nothing, nothing, nothing, wait_event, now_ns};
}  // namespace

const Backend* backend_sdl() { return &SDL_BACKEND; }
