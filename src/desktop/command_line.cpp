// The tools' command lines through CLI11: the help layout, the refusals in the program's
// words, and the checks of values.
#include "desktop/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/whole_number.h"

namespace {

constexpr size_t HELP_WIDTH = 80;
constexpr size_t HELP_COLUMN = 26;  // where the descriptions start

// The left part at column 2, the description's words from HELP_COLUMN on, wrapped.
std::string entry(const std::string& names, const std::string& description) {
  std::string out = "  " + names;
  size_t column = out.size();
  if (column + 2 > HELP_COLUMN) {
    out += "\n";
    column = 0;
  }
  std::string word;
  bool first = true;
  auto put = [&](const std::string& w) {
    if (!first && column + 1 + w.size() > HELP_WIDTH) {
      out += "\n";
      column = 0;
    }
    if (column < HELP_COLUMN) {
      out.append(HELP_COLUMN - column, ' ');
      column = HELP_COLUMN;
    } else {
      out += ' ';
      ++column;
    }
    out += w;
    column += w.size();
    first = false;
  };
  for (char c : description + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      put(word);
      word.clear();
    }
  }
  return out + "\n";
}

// A paragraph's words wrapped to the help's width.
std::string wrapped(const std::string& text) {
  std::string out, word;
  size_t column = 0;
  for (char c : text + " ") {
    if (c != ' ' && c != '\n') {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    if (column && column + 1 + word.size() > HELP_WIDTH) {
      out += "\n";
      column = 0;
    }
    out += (column ? " " : "") + word;
    column += (column ? 1 : 0) + word.size();
    word.clear();
  }
  return out;
}

// A footer: its lines that begin with a blank (examples) and its empty lines as they stand,
// the others joined into paragraphs and wrapped.
std::string wrapped_footer(const std::string& text) {
  std::string out, paragraph;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    if (!line.empty() && line[0] != ' ') {
      paragraph += (paragraph.empty() ? "" : " ") + line;
    } else {
      if (!paragraph.empty()) out += wrapped(paragraph) + "\n";
      paragraph.clear();
      if (end < text.size() || !line.empty()) out += line + "\n";  // a blank line parts them
    }
    from = end + 1;
  }
  if (!paragraph.empty()) out += wrapped(paragraph) + "\n";
  return out;
}

// "OBJECT", "MEMBER..." or "[MEMBER...]", as the usage line shows a positional.
std::string positional(const CLI::Option* o) {
  std::string name = o->get_name();
  if (o->get_items_expected_max() > 1) name += "...";
  return o->get_required() ? name : "[" + name + "]";
}

bool is_help_or_version(const CLI::Option* o) {
  return o->check_lname("help") || o->check_lname("version");
}

// "zolt-qav extract": the tool's name, then the command's.
std::string usage_name(const CLI::App* app) {
  std::string out = app->get_name();
  for (const CLI::App* up = app->get_parent(); up; up = up->get_parent())
    out = up->get_name() + " " + out;
  return out;
}

// "zolt-qav extract [OPTIONS] ARCHIVE [MEMBER...]".
std::string usage(const CLI::App* app) {
  std::string out = usage_name(app);
  auto option = [](const CLI::Option* o) { return o->nonpositional() && !is_help_or_version(o); };
  if (!app->get_options(option).empty()) out += " [OPTIONS]";
  for (const CLI::Option* o :
       app->get_options([](const CLI::Option* o) { return !o->nonpositional(); }))
    out += " " + positional(o);
  return out;
}

// The help in the viewer's layout: what the tool does, how it is called, its arguments,
// commands and options, then the footer.
class ToolFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    // A command's help opens with the tool's name and the command's: "zolt-qav extract writes".
    const bool command = app->get_parent() != nullptr;
    const std::string about =
        command ? usage_name(app) + " " + app->get_description() : app->get_description();
    std::string out = wrapped(about) + "\n\nUsage: ";
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    if (commands.empty()) out += usage(app) + "\n";
    for (size_t i = 0; i < commands.size(); ++i)
      out += (i ? "       " : "") + usage(commands[i]) + "\n";
    std::vector<const CLI::Option*> arguments =
        app->get_options([](const CLI::Option* o) { return !o->nonpositional(); });
    if (!arguments.empty()) out += "\nArguments:\n";
    for (const CLI::Option* o : arguments) out += entry(positional(o), o->get_description());
    if (!commands.empty()) out += "\nCommands:\n";
    for (const CLI::App* c : commands) out += entry(c->get_name(), c->get_description());
    // The tool's own options first, help and version at the end.
    out += "\nOptions:\n";
    for (bool own : {true, false}) {
      for (const CLI::Option* o : app->get_options([own](const CLI::Option* o) {
             return o->nonpositional() && is_help_or_version(o) != own;
           }))
        out += command_line_entry(o);
    }
    if (!command && !app->get_footer().empty()) out += "\n" + wrapped_footer(app->get_footer());
    return out;
  }
};

// The commands a tool has, as "list, add or extract".
std::string words(const std::vector<std::string>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i)
    out += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
  return out;
}

std::vector<std::string> command_names(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* c : app.get_subcommands({})) names.push_back(c->get_name());
  return names;
}

// The command being read, as "zolt-qav list", for the line that refuses it.
std::string where(CLI::App& app) {
  std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app.get_name() : app.get_name() + " " + parsed[0]->get_name();
}

int refuse(const CommandLine& line, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", line.name, text.c_str());
  return COMMAND_LINE_USAGE;
}

// What is left over once CLI11 has read the line: an unknown option or a word too many.
int check_extras(const CommandLine& line, CLI::App& app) {
  for (const std::string& extra : app.remaining(true)) {
    if (extra == "--") continue;  // CLI11 hands back the end-of-options mark
    const bool option = extra.size() > 1 && extra[0] == '-';
    return refuse(line, (option ? "unknown option " : "unexpected argument ") + extra + " (see " +
                            where(app) + " --help)");
  }
  return COMMAND_LINE_RUN;
}

int missing(const CommandLine& line, CLI::App& app, const std::string& what) {
  const std::vector<std::string> commands = command_names(app);
  if (commands.empty() || !app.get_subcommands().empty())
    return refuse(line, what + " (see " + where(app) + " --help)");
  const std::vector<std::string> left = app.remaining();
  if (!left.empty() && left[0][0] != '-')
    return refuse(line, "unknown command " + left[0] + " (see " + where(app) + " --help)");
  return refuse(line,
                "a command is required: " + words(commands) + " (see " + where(app) + " --help)");
}

}  // namespace

std::string command_line_entry(const CLI::Option* option) {
  std::string names;
  for (const std::string& s : option->get_snames()) names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : option->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
  if (names.empty()) names = option->get_name();  // a positional
  if (!option->get_type_name().empty()) names += " " + option->get_type_name();
  return entry(names, option->get_description());
}

int command_line_parse(const CommandLine& line, int argc, char** argv,
                       const std::function<void(CLI::App&)>& define) {
  CLI::App app{line.description, line.name};
  try {
    app.formatter(std::make_shared<ToolFormatter>());
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.allow_extras();  // unknown options are told apart afterwards, in the program's words
    app.set_help_flag("-h,--help", "show this text and exit");
    app.set_version_flag("--version", std::string(line.name) + " " + ZOLT_VERSION,
                         "show the version and exit");
    if (line.footer) app.footer(line.footer);
    define(app);
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();  // "--size: 1 required N missing"
    return refuse(
        line, what.substr(0, what.find(':')) + " needs a value (see " + where(app) + " --help)");
  } catch (const CLI::RequiredError& e) {
    return missing(line, app, e.what());
  } catch (const CLI::ValidationError& e) {
    return refuse(line, e.what());
  } catch (const CLI::ParseError& e) {
    return refuse(line, std::string(e.what()) + " (see " + where(app) + " --help)");
  } catch (const std::exception& e) {
    return refuse(line, e.what());
  }
  return check_extras(line, app);
}

CLI::Validator command_line_whole(long lo, long hi, const char* what) {
  const std::string expected =
      what ? std::string(what)
           : "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  auto check = [=](std::string& value) -> std::string {
    uint64_t n = 0;
    if (lo >= 0 &&
        parse_whole(value.c_str(), static_cast<uint64_t>(lo), static_cast<uint64_t>(hi), &n))
      return "";
    return "expected " + expected + ", got \"" + value + "\"";
  };
  return CLI::Validator(check, "", "");
}

CLI::Validator command_line_real() {
  auto check = [](std::string& value) -> std::string {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (!value.empty() && *end == '\0' && std::isfinite(v) && std::fabs(v) <= 1e30) return "";
    return "expected a number, got \"" + value + "\"";
  };
  return CLI::Validator(check, "", "");
}

CLI::Validator command_line_accepted(bool (*accepts)(const char*), const char* expected) {
  const std::string what = expected;
  auto check = [accepts, what](std::string& value) -> std::string {
    if (accepts(value.c_str())) return "";
    return "expected " + what + ", got \"" + value + "\"";
  };
  return CLI::Validator(check, "", "");
}

CLI::Validator command_line_word(std::initializer_list<const char*> list) {
  const std::vector<std::string> accepted(list.begin(), list.end());
  auto check = [accepted](std::string& value) -> std::string {
    for (const std::string& w : accepted)
      if (value == w) return "";
    return "expected " + words(accepted) + ", got \"" + value + "\"";
  };
  return CLI::Validator(check, "", "");
}
