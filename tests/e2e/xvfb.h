#pragma once
// A virtual X server of a test's own (Xvfb on a free display number), whose screen the
// test reads back pixel for pixel from the frame-buffer file Xvfb keeps, and the
// xdotool and shell helpers that drive it.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

inline bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

inline int shell(const std::string& command) {
  return std::system(command.c_str());
}

inline void pause_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True while the process runs (a zombie, or a process that is gone, has stopped).
inline bool running(pid_t pid) {
  const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// Asks the process to stop and waits up to five seconds until it has.
inline void stop_process(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100 && running(pid); ++i) pause_ms(50);
}

// Removes a test's folder; a file that goes away meanwhile is not an error.
inline void remove_tree(const std::string& dir) {
  std::error_code error;
  for (int i = 0; i < 3 && std::filesystem::exists(dir, error); ++i) {
    std::filesystem::remove_all(dir, error);
  }
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The screen is as large as the window at its default scale, so the window covers it.
class Xvfb {
 public:
  static constexpr int WIDTH = 960;
  static constexpr int HEIGHT = 720;

  // Starts the server with its files in dir (which must exist); display() is empty when
  // it did not come up.
  explicit Xvfb(const std::string& dir) : dir_(dir) {
    shell("Xvfb -displayfd 1 -screen 0 960x720x24 -nolisten tcp -fbdir " + dir_ + " > " + dir_ +
          "/display 2>/dev/null & echo $! > " + dir_ + "/xvfb.pid");
    pid_ = static_cast<pid_t>(std::atol(file_text(dir_ + "/xvfb.pid").c_str()));
    for (int i = 0; i < 100 && display_.empty(); ++i) {
      const std::string number = file_text(dir_ + "/display");
      if (!number.empty() && number.back() == '\n') {
        display_ = ":" + number.substr(0, number.size() - 1);
      } else {
        pause_ms(50);
      }
    }
  }
  ~Xvfb() { stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

  // Stops the server and waits until it has gone, so that nothing writes into its folder
  // any more (it removes its frame-buffer file as it exits).
  void stop() {
    stop_process(pid_);
    pid_ = 0;
  }

  // Runs xdotool on this display; true when it succeeded within 30 seconds.
  bool xdotool(const std::string& arguments) const {
    return shell("DISPLAY=" + display_ + " timeout 30 xdotool " + arguments + " >/dev/null 2>&1") ==
           0;
  }

  // Reads the whole screen, row after row; false when the frame buffer cannot be read.
  // The file is an XWD dump: a big-endian header, the colour map, then the pixels as the
  // server holds them (32 bits each at depth 24, in its byte order).
  bool read_screen(std::vector<Rgb>& pixels) const {
    const std::string data = file_text(dir_ + "/Xvfb_screen0");
    auto field = [&](size_t i) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
      return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    if (data.size() < 100) return false;
    const uint32_t header = field(0), width = field(4), height = field(5);
    const uint32_t little = field(7) == 0, bits = field(11), stride = field(12);
    const size_t start = header + size_t(field(19)) * 12;
    if (bits != 32 || width != WIDTH || height != HEIGHT || data.size() < start + stride * height)
      return false;
    pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(data.data()) + start + y * stride + 4 * x;
        const uint32_t v = little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                  : uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        pixels[size_t(y) * width + x] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
      }
    }
    return true;
  }

  // Waits up to timeout_ms for the pixel at (x, y) to show colour; true when it did.
  bool wait_for_pixel(int x, int y, Rgb colour, int timeout_ms) const {
    std::vector<Rgb> pixels;
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
      if (read_screen(pixels) && pixels[size_t(y) * WIDTH + x] == colour) return true;
      pause_ms(50);
    }
    return false;
  }

 private:
  std::string dir_;
  std::string display_;
  pid_t pid_ = 0;
};
