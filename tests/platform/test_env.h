#pragma once
// Helpers for platform tests: a clean environment and a temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/bitmap.h"
#include "platform/headless/headless.h"
#include "platform/session.h"

inline void clear_zolt_environment() {
  for (const char* name :
       {"ZOLT_SCALE", "ZOLT_FILTER", "ZOLT_SCREENSHOTS", "ZOLT_FPS", "ZOLT_MOUSE", "ZOLT_FRAMES",
        "ZOLT_INPUT", "ZOLT_CAPTURE", "ZOLT_CAPTURE_EVERY", "ZOLT_FRAMELOG"}) {
    unsetenv(name);
  }
  setenv("ZOLT_VIDEO", "headless", 1);
}

// A fresh folder under /tmp, removed with its contents at the end of the test.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/zolt_platform_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { [[maybe_unused]] int r = std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Each test starts headless with the default settings and ends shut down.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_zolt_environment();
    headless_reset();
  }
  void TearDown() override {
    platform_shutdown();
    clear_zolt_environment();
    headless_reset();
  }
  uint8_t pixels[64000] = {};
  // A 320x200 picture of pixels, for present_frame.
  Bitmap frame() {
    Bitmap b;
    b.width = 320;
    b.height = 200;
    b.bits_per_pixel = 8;
    b.pixels = pixels;
    return b;
  }
  static void write_text(const std::string& path, const char* text) { std::ofstream(path) << text; }
  // platform_start with the given settings, headless.
  static int start(PlatformConfig config = {}) {
    config.video = VideoBackend::HEADLESS;
    return platform_start(config);
  }
};
