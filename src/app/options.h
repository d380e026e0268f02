#pragma once
// The command line: `-record` as the first argument (the DOS rule), options like a desktop
// program's (parsed with CLI11), and the files to open. Every option has an environment
// variable; an option wins over its variable, which wins over the settings file.

#include <cstddef>

#include "desktop/desktop_env.h"

constexpr int MAX_SETTING_OPTIONS = 24;

// An option of the run's settings (desktop_env.h) as given, applied once the settings file
// and the environment are read.
struct SettingOption {
  const char* option;  // "--scale"
  char* value;
};

struct Options {
  bool record = false;  // -record as the first argument
  // The three below, when the command line set them, are not taken from the environment.
  bool demo = true;          // false: --no-demo or ZOLT_DEMO=0
  char* timedemo = nullptr;  // --timedemo [FILE] or ZOLT_TIMEDEMO: the recording to time
  char* config = nullptr;    // --config FILE or ZOLT_CONFIG: the settings file
  int file_count = 0;        // objects to open; the first is the start object
  char** files = nullptr;
  int setting_count = 0;
  SettingOption settings[MAX_SETTING_OPTIONS];
};

enum OptionsStatus {
  OPTIONS_RUN = 0,   // start the viewer
  OPTIONS_DONE = 1,  // --help or --version was printed: exit with status 0
  OPTIONS_BAD = -1,  // one line in message: exit with status 2
};

// Reads the command line into options (which it owns until options_free).
int options_parse(int argc, char** argv, Options* options, char* message, size_t size);
// The variables of the options that are not among the run's settings (ZOLT_DEMO,
// ZOLT_TIMEDEMO, ZOLT_CONFIG), where the command line left them unset. Returns 0, or -1 with one
// line in message naming the variable and what it takes.
int options_environment(Options* options, const char* (*lookup)(const char* name), char* message,
                        size_t size);
// Lays the setting options over config (their values were checked when parsed).
void options_apply(const Options& options, DesktopConfig* config);
void options_free(Options* options);
