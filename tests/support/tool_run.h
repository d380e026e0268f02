#pragma once
// Runs one of the build's programs from the command line, in the current folder, and
// collects its exit status and what it printed on each stream.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct ToolRun {
  int status;  // the exit status, -1 when it did not exit normally
  std::string out, err;
};

// command: a program of the build's bin folder and its arguments ("zolt-qav list a.qav");
// env: what the shell line puts before it (variables such as "ZOLT_THREADS=2", a ulimit).
inline ToolRun run_tool(const std::string& command, const std::string& env = "") {
  const std::string bin = std::string(ZOLT_BINARY_DIR) + "/bin/";
  const int raw =
      std::system((env + " " + bin + command + " >tool-out.txt 2>tool-err.txt").c_str());
  auto slurp = [](const char* path) {
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("tool-out.txt"), slurp("tool-err.txt")};
}
