#pragma once
// The command lines of the viewer's tools, through CLI11 as the viewer's own: -h and --help
// print the help (exit status 0), --version prints the version (0), and a command line the
// tool cannot take gets one line naming the option and what it takes (status 2). CLI11
// reports through exceptions: they are caught here, and a tool sees only the status.
// The help layout (names on the left, descriptions wrapped to 80 columns) is the viewer's.

#include <CLI/CLI.hpp>
#include <functional>
#include <initializer_list>
#include <string>

constexpr int COMMAND_LINE_RUN = -1;   // the command line was read: the tool runs
constexpr int COMMAND_LINE_USAGE = 2;  // the exit status of a command line the tool cannot take

struct CommandLine {
  const char* name;         // the tool's name, as in "zolt-render: ..." and "Usage: zolt-render"
  const char* description;  // the first paragraph of the help
  const char* footer;       // the last one (details, examples), or null
};

// Defines the tool's options and commands through define, then reads argv. Returns
// COMMAND_LINE_RUN, or the exit status after printing the help or the version (0) or one
// line on standard error (COMMAND_LINE_USAGE).
int command_line_parse(const CommandLine& line, int argc, char** argv,
                       const std::function<void(CLI::App&)>& define);

// Checks of values in the program's words, for ->check(): a refused value is reported as
// "--size: expected a whole number from 1 to 4096, got "0"".
// A whole decimal number in lo..hi (what: the text after "expected", or null for "a whole
// number from lo to hi").
CLI::Validator command_line_whole(long lo, long hi, const char* what = nullptr);
// A finite decimal number of at most 1e30 either way.
CLI::Validator command_line_real();
// One of the words, as written.
CLI::Validator command_line_word(std::initializer_list<const char*> words);
// A value that accepts takes (expected: what it takes, after "expected").
CLI::Validator command_line_accepted(bool (*accepts)(const char* value), const char* expected);

// One help entry: the option's names and value at the left (from column 2), then its
// description from column 26, wrapped to 80 columns; a long left part has a line of its own.
std::string command_line_entry(const CLI::Option* option);
