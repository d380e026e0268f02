// The command line through CLI11. CLI11 reports through exceptions: they are caught here
// and become one-line messages; nothing else in the program sees them.
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "desktop/command_line.h"
#include "platform/mem.h"

namespace {

// Turns the command line into an Options value and later lays its settings over the configuration.
// options_parse takes out "-record" itself, has define describe the other options to CLI11, which
// writes into a Parsed, and lets collect check the values and copy them to heap text in Options.
// options_environment then fills in what the command line left unset, so it must run after
// options_parse, which resets Options without freeing it. options_apply writes the collected
// settings into a DesktopConfig, and options_free releases the copies.
constexpr const char* RECORD_SWITCH = "-record";
constexpr const char* RECORD_HELP =
    "  -record                 record the run into DEMO.REC (first argument only,\n"
    "                          needs a mouse)\n";

// One row becomes one CLI11 option in define. The type is only a label for the help text; the
// value itself stays a string until add_setting has it checked.
struct ValueOption {
  const char* name;
  const char* type;
  const char* group;
  const char* help;
};

// The run's options that take a value, each the same as its variable (the table of
// variables, names and checks is desktop_env's).
const ValueOption VALUE_OPTIONS[] = {
    {"--up", "+X|-X|+Y|-Y|+Z|-Z", "Files",
     "the axis that points up in a model of another format than GEO and GEM (default: as the "
     "file says, else +Y) [ZOLT_UP]"},
    {"--video", "sdl|headless", "Display",
     "sdl: a window (default); headless: no window, the picture in memory [ZOLT_VIDEO]"},
    {"--scale", "N", "Display", "window size 320N x 240N, N from 1 to 8 (default 3) [ZOLT_SCALE]"},
    {"--filter", "sharp|nearest|linear", "Display",
     "how the window enlarges the picture (default sharp) [ZOLT_FILTER]"},
    {"--fps", "N", "Display", "frames a second, 0 to 1000; 0 runs unpaced (default 70) [ZOLT_FPS]"},
    {"--input", "FILE", "Input",
     "scripted input, one event a line: 'FRAME mouse BUTTONS X Y', 'FRAME key CODE', "
     "'FRAME wheel NOTCHES' or 'FRAME drop PATH' [ZOLT_INPUT]"},
    {"--frames", "N", "Running", "end the run after N frames [ZOLT_FRAMES]"},
    {"--threads", "N", "Running",
     "threads that draw each frame, 1 to 64 (default: the cores, at most 8) [ZOLT_THREADS]"},
    {"--screenshots", "DIR", "Recording",
     "folder for screenshots and GIFs (default ~/Pictures/zolt) [ZOLT_SCREENSHOTS]"},
    {"--capture", "PATTERN", "Recording",
     "write the frames as PNG files (shots/f%05d.png) or into one animated GIF (run.gif)  "
     "[ZOLT_CAPTURE]"},
    {"--capture-every", "N", "Recording",
     "capture every Nth frame (default 1) [ZOLT_CAPTURE_EVERY]"},
    {"--framelog", "FILE", "Recording",
     "one line per frame: its number, the CRCs of picture and palette, the view  "
     "[ZOLT_FRAMELOG]"},
    {"--gif-scale", "N", "Recording",
     "GIF pixels per picture pixel, 1 to 8 (default 2) [ZOLT_GIF_SCALE]"},
    {"--gif-aspect", "16:10|4:3", "Recording",
     "16:10: square pixels (default); 4:3: each pixel 1.2 times as tall, as the window shows "
     "it [ZOLT_GIF_ASPECT]"},
};
// Also sizes the arrays in Parsed, so that index i means the same option in VALUE_OPTIONS, values
// and given.
constexpr int VALUE_OPTION_COUNT = sizeof VALUE_OPTIONS / sizeof VALUE_OPTIONS[0];
constexpr int FLAG_OPTION_COUNT = 3;  // --fullscreen or --window, --no-mouse
// add_setting appends without a bounds check, so this assertion is what keeps it inside the array.
// A value option adds at most one entry however often it is repeated: 14 rows and 3 flags make 17,
// within the limit of 24.
static_assert(VALUE_OPTION_COUNT + FLAG_OPTION_COUNT <= MAX_SETTING_OPTIONS,
              "every setting option given must fit in Options::settings");

const char* const FOOTER =
    "Keys:\n"
    "  right button        open the menu; pressed again, close it\n"
    "  left button         choose a menu item\n"
    "  x / z               highlight the next / previous polygon\n"
    "  Right / Left        open the next / previous object of the Open menu\n"
    "  Enter               back to the object's first view\n"
    "  mouse wheel         nearer / farther (See Object)\n"
    "  Escape              quit\n"
    "  F12 or Ctrl+F5      save a screenshot (zolt_NNNN.png in the screenshot folder)\n"
    "  Ctrl+Alt+F5 or Shift+F12\n"
    "                      start / stop recording an animated GIF (zolt_NNNN.gif)\n"
    "  Alt+Enter or F11    toggle fullscreen\n"
    "  Ctrl+F10            capture the mouse; again to release it\n"
    "\n"
    "Environment: every option has the variable shown in brackets (ZOLT_SCALE=2 is\n"
    "--scale 2; ZOLT_FULLSCREEN=1 or 0 is --fullscreen or --window, ZOLT_MOUSE=0 is\n"
    "--no-mouse, ZOLT_DEMO=0 is --no-demo). An option wins over its variable, and a\n"
    "variable over the settings file, $XDG_CONFIG_HOME/zolt/zolt.conf (by default\n"
    "~/.config/zolt/zolt.conf). ZOLT_READER names the model reader to start in place\n"
    "of zolt-reader (for tests).\n"
    "\n"
    "See zolt(6) for the settings file and the details.";

// The help text in the program's own layout: the usage line with the DOS switch (which
// CLI11 cannot express), the groups in a fixed order, descriptions wrapped to 80 columns.
class Formatter : public CLI::Formatter {
 public:
  // The group names here must match those given in VALUE_OPTIONS and define: an option in a group
  // that is not listed would work but be absent from the help.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string out = app->get_description() + "\n\nUsage: zolt [-record] [OPTIONS] [FILE...]\n";
    for (const char* group : {"Files", "Display", "Input", "Running", "Recording", "Other"}) {
      auto in_group = [group](const CLI::Option* o) { return o->get_group() == group; };
      std::vector<const CLI::Option*> options = app->get_options(in_group);
      if (options.empty()) continue;
      out += std::string("\n") + group + ":\n";
      // "-record" is not known to CLI11, so the loop below cannot find it; its fixed text goes
      // first under the Running heading.
      if (!std::strcmp(group, "Running")) out += RECORD_HELP;
      for (const CLI::Option* o : options) out += command_line_entry(o);
    }
    return out + "\n" + app->get_footer() + "\n";
  }
};

// Returns a copy with its terminating zero, or null when the allocation fails, which the callers
// must check. options_free releases the copies.
char* copy_text(const std::string& text) {
  char* copy = static_cast<char*>(mem_alloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// CLI11 keeps references to these fields from define on and writes them during the parse, so the
// object must stay in place until then. The Option pointers belong to the CLI::App and are good
// only while it lives.
struct Parsed {
  std::string values[VALUE_OPTION_COUNT];
  // Tells an option that was given from one that was not, which an empty string in values could
  // not.
  CLI::Option* given[VALUE_OPTION_COUNT] = {};
  bool fullscreen = false, window = false, no_mouse = false, no_demo = false, version = false;
  CLI::Option* timedemo_option = nullptr;
  CLI::Option* config_option = nullptr;
  std::string timedemo, config;
  std::vector<std::string> files;
};

void define(CLI::App& app, Parsed& p) {
  app.formatter(std::make_shared<Formatter>());
  // Must come before the options are added, since each takes over the defaults at its creation.
  // With it "--scale 2 --scale 4" yields 4 instead of an error.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.allow_extras();  // unknown options are told apart below, in the program's words
  app.add_option("FILE", p.files,
                 "objects to open (GEO, GEM or a model file), added to the Open menu; the first "
                 "is shown at the start, and the demo does not play")
      ->type_name("...")
      ->group("Files");
  for (int i = 0; i < VALUE_OPTION_COUNT; ++i) {
    const ValueOption& o = VALUE_OPTIONS[i];
    p.given[i] = app.add_option(o.name, p.values[i], o.help)->type_name(o.type)->group(o.group);
  }
  CLI::Option* full =
      app.add_flag("--fullscreen", p.fullscreen, "start fullscreen [ZOLT_FULLSCREEN=1]")
          ->group("Display");
  CLI::Option* window =
      app.add_flag("--window", p.window, "start in a window [ZOLT_FULLSCREEN=0]")->group("Display");
  // Giving both makes the parse throw, so collect sees at most one of the two flags set.
  full->excludes(window);
  app.add_flag("--no-mouse", p.no_mouse,
               "run as if no mouse answered: the demo plays [ZOLT_MOUSE=0]")
      ->group("Input");
  app.add_flag("--no-demo", p.no_demo, "do not play DEMO.REC at start [ZOLT_DEMO=0]")
      ->group("Running");
  // The value may be missing: "--timedemo" alone leaves the text empty, and collect then puts in
  // DEMO_FILE. A plain word right after it is taken as the recording, not as an object to open.
  p.timedemo_option =
      app.add_option("--timedemo", p.timedemo,
                     "play the recording (default DEMO.REC) once, unpaced, print the frame rate "
                     "and exit [ZOLT_TIMEDEMO]")
          ->expected(0, 1)
          ->type_name("[FILE]")
          ->group("Running");
  p.config_option =
      app.add_option("--config", p.config,
                     "the settings file to read and write (default ~/.config/zolt/zolt.conf) "
                     "[ZOLT_CONFIG]")
          ->type_name("FILE")
          ->group("Running");
  app.set_help_flag("-h,--help", "show this text and exit")->group("Other");
  app.add_flag("--version", p.version, "show the version and exit")->group("Other");
  app.footer(FOOTER);
}

// The format must hold exactly one %s, which is why even fixed texts are passed as what. Returning
// the status lets a caller refuse in one statement.
int refuse(char* message, size_t size, const char* format, const std::string& what) {
  std::snprintf(message, size, format, what.c_str());
  return OPTIONS_BAD;
}

int add_setting(Options* o, const char* option, const std::string& value, char* message,
                size_t size) {
  // The value is tried on a scratch configuration, so a bad one is refused while parsing, before
  // the real configuration is touched.
  DesktopConfig check;
  if (desktop_option_apply(&check, option, value.c_str(), message, size) < 0) {
    // Copied out first because message is about to be written again, and snprintf must not read
    // from the buffer it writes.
    std::string why = message;
    return refuse(message, size, "zolt: %s", why);
  }
  char* copy = copy_text(value);
  if (!copy) return refuse(message, size, "zolt: %s", "out of memory");
  // option is stored as a pointer, not copied: the callers pass string literals, which outlive
  // Options.
  o->settings[o->setting_count++] = SettingOption{option, copy};
  return OPTIONS_RUN;
}

// Settings are stored in table order, not in the order typed. On failure Options may be partly
// filled; the counts cover what was stored, so options_free can still release it.
int collect(const Parsed& p, Options* o, char* message, size_t size) {
  for (int i = 0; i < VALUE_OPTION_COUNT; ++i) {
    // Asks whether the option was given, not whether its text is empty, so an empty value is still
    // checked.
    if (p.given[i]->count() == 0) continue;
    if (add_setting(o, VALUE_OPTIONS[i].name, p.values[i], message, size) < 0) return OPTIONS_BAD;
  }
  if (p.fullscreen && add_setting(o, "--fullscreen", "1", message, size) < 0) return OPTIONS_BAD;
  // Both window flags become the one setting "--fullscreen", with 1 or 0 as its value.
  if (p.window && add_setting(o, "--fullscreen", "0", message, size) < 0) return OPTIONS_BAD;
  // The value is that of the variable, where ZOLT_MOUSE=0 means no mouse, hence "0" for a flag
  // that is set.
  if (p.no_mouse && add_setting(o, "--no-mouse", "0", message, size) < 0) return OPTIONS_BAD;
  o->demo = !p.no_demo;
  if (p.timedemo_option->count()) {
    if (o->record)
      return refuse(message, size, "zolt: %s cannot be used with -record", "--timedemo");
    o->timedemo = copy_text(p.timedemo.empty() ? DEMO_FILE : p.timedemo);
  }
  if (p.config_option->count()) {
    if (p.config.empty())
      return refuse(message, size, "zolt: --config: expected %s, got \"\"", "a file name");
    o->config = copy_text(p.config);
  }
  if (!p.files.empty()) {
    o->files = static_cast<char**>(mem_calloc(p.files.size(), sizeof(char*)));
    if (!o->files) return refuse(message, size, "zolt: %s", "out of memory");
    // file_count also advances over a copy that failed; the loop below finds such null entries.
    for (const std::string& file : p.files) o->files[o->file_count++] = copy_text(file);
  }
  for (int i = 0; i < o->file_count; ++i) {
    if (!o->files[i]) return refuse(message, size, "zolt: %s", "out of memory");
  }
  // A null pointer alone only means the option was not given; it is a failure when the option was
  // given as well.
  if ((p.timedemo_option->count() && !o->timedemo) || (p.config_option->count() && !o->config)) {
    return refuse(message, size, "zolt: %s", "out of memory");
  }
  return OPTIONS_RUN;
}

}  // namespace

int options_parse(int argc, char** argv, Options* options, char* message, size_t size) {
  *options = Options{};
  if (size) message[0] = '\0';
  // The DOS rule: "-record", exactly and first, before CLI11 sees it as a cluster of letters.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // Only the first argument counts: in "zolt a.geo -record" the switch goes to CLI11 like any
    // other argument.
    if (i == 1 && std::strcmp(argv[i], RECORD_SWITCH) == 0)
      options->record = true;
    else
      args.emplace_back(argv[i]);
  }
  std::reverse(args.begin(), args.end());  // CLI11 takes a vector back to front
  CLI::App app{"ZOLT " ZOLT_VERSION ", a real-time 3D object viewer.", "zolt"};
  Parsed parsed;
  // The order of the handlers matters: CallForHelp and ArgumentMismatch derive from ParseError, so
  // the general handler would swallow them if it came first.
  try {
    define(app, parsed);
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return OPTIONS_DONE;
  } catch (const CLI::ArgumentMismatch& e) {
    std::string what = e.what();  // "--scale: 1 required N missing"
    // Keeps the part before the colon, here "--scale"; without a colon the whole text is kept.
    return refuse(message, size, "zolt: %s needs a value (see zolt --help)",
                  what.substr(0, what.find(':')));
  } catch (const CLI::ParseError& e) {
    return refuse(message, size, "zolt: %s (see zolt --help)", e.what());
  } catch (const std::exception& e) {
    return refuse(message, size, "zolt: %s", e.what());
  }
  // Tested before the leftover arguments, so "--version" with an unknown option still prints the
  // version.
  if (parsed.version) {
    std::printf("zolt %s\n", ZOLT_VERSION);
    return OPTIONS_DONE;
  }
  // Plain words have gone to FILE, so what remains is options CLI11 does not know; the first one
  // is reported.
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;  // CLI11 hands back the end-of-options mark
    return refuse(message, size, "zolt: unknown option %s (see zolt --help)", extra);
  }
  return collect(parsed, options, message, size);
}

// The variables are read through lookup, so the caller decides where they come from. A variable
// set to empty text counts as unset.
int options_environment(Options* options, const char* (*lookup)(const char* name), char* message,
                        size_t size) {
  auto get = [&](const char* name) -> const char* {
    const char* value = lookup(name);
    return value && *value ? value : nullptr;
  };
  if (size) message[0] = '\0';
  // demo is false here only after --no-demo, and then the variable is not even checked:
  // ZOLT_DEMO=1 cannot bring the demo back.
  if (const char* v = get("ZOLT_DEMO"); v && options->demo) {
    if (std::strcmp(v, "0") && std::strcmp(v, "1")) {
      std::snprintf(message, size, "ZOLT_DEMO: expected 0 (no demo) or 1, got \"%s\"", v);
      return -1;
    }
    // The check above leaves only "0" or "1", so the first character decides.
    options->demo = v[0] == '1';
  }
  if (const char* v = get("ZOLT_TIMEDEMO"); v && !options->timedemo) {
    if (options->record) {
      std::snprintf(message, size, "ZOLT_TIMEDEMO: cannot be used with -record");
      return -1;
    }
    options->timedemo = copy_text(v);
    // The comma expression writes the message and then returns -1.
    if (!options->timedemo) return std::snprintf(message, size, "zolt: out of memory"), -1;
  }
  if (const char* v = get("ZOLT_CONFIG"); v && !options->config) {
    options->config = copy_text(v);
    if (!options->config) return std::snprintf(message, size, "zolt: out of memory"), -1;
  }
  return 0;
}

void options_apply(const Options& options, DesktopConfig* config) {
  char ignored[256];
  for (int i = 0; i < options.setting_count; ++i) {
    const SettingOption& p = options.settings[i];
    // The result and message are dropped because add_setting has already had the same function
    // accept this value.
    desktop_option_apply(config, p.option, p.value, ignored, sizeof ignored);
  }
}

// Frees the values but not the option names, which are literals. The reset at the end leaves no
// pointer to freed memory behind.
void options_free(Options* options) {
  for (int i = 0; i < options->setting_count; ++i) mem_free(options->settings[i].value);
  for (int i = 0; i < options->file_count; ++i) mem_free(options->files[i]);
  mem_free(options->files);
  mem_free(options->timedemo);
  mem_free(options->config);
  *options = Options{};
}
