#pragma once
// Runs the real viewer binary headless in a data directory and collects what it printed.

#include <string>
#include <vector>

struct ViewerRun {
  int exit_status = -1;  // the process's exit status, -1 when it did not exit normally
  std::string output;    // standard output and standard error together
};

// Runs a shell command and collects what it printed on either stream.
ViewerRun run_command(const std::string& command);
// Runs `zolt args` in dir with the given environment assignments (NAME=value) added to
// ZOLT_VIDEO=headless, ZOLT_FPS=0 and a settings folder dir/.config (not the user's).
ViewerRun run_viewer(const std::string& dir, const std::vector<std::string>& environment,
                     const std::string& args = "");
// The built data directory copied into a fresh temporary folder (so a test may change it).
std::string copy_run_dir(const std::string& name);
// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
// The lines of a text (its line ends).
int count_lines(const std::string& text);
