// Helpers that run the viewer binary for end-to-end tests.
#include "viewer_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Single quotes stop the shell from interpreting anything inside them, so only an embedded quote
// needs work: it closes the string, adds an escaped quote and opens the string again. For example,
// it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ViewerRun run_viewer(const std::string& dir, const std::vector<std::string>& environment,
                     const std::string& args) {
  // The user's own settings file stays out of the runs; a test may name another.
  std::string command = "cd " + quote(dir) + " && env ZOLT_VIDEO=headless ZOLT_FPS=0 " +
                        quote("XDG_CONFIG_HOME=" + dir + "/.config");
  // These follow the fixed assignments, and env lets the later of two equal names win, so a caller
  // can replace ZOLT_VIDEO or XDG_CONFIG_HOME.
  for (const std::string& assignment : environment) command += " " + quote(assignment);
  // The arguments stay unquoted so that the shell splits them: "--no-demo geo/DIE.GEO" arrives as
  // two.
  command += " " + quote(std::string(ZOLT_BINARY_DIR) + "/bin/zolt") + " " + args;
  return run_command(command);
}

ViewerRun run_command(const std::string& command) {
  ViewerRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string copy_run_dir(const std::string& name) {
  // The process id keeps test programs running side by side apart. Ids get reused, and fs::copy
  // fails on files that already exist, so an old folder is removed first.
  const fs::path target =
      fs::temp_directory_path() / ("zolt_e2e_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(target);
  fs::copy(ZOLT_RUN_DIR, target, fs::copy_options::recursive);
  return target.string();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts newline characters, so text after the last one adds nothing: "a\nb" gives 1.
int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}
