// The settings file: reading it over the defaults, and writing the window's changes back.
#include "desktop/settings.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "desktop/desktop_env.h"
#include "desktop/folders.h"
#include "desktop/ini_doc.h"
#include "platform/clock.h"
#include "platform/mem.h"

namespace {

constexpr size_t MAX_FILE_BYTES = 65536;    // far more than any settings file needs
constexpr uint64_t REST_NS = 500000000ull;  // a window drag comes as a burst of changes
// The setters and the file reader share these limits, so a value written back is accepted at the
// next start. The messages in read_window spell the numbers out and must change with them.
constexpr int MAX_WINDOW = 16384;
constexpr int MAX_PLACE = 100000;
// The starting text when there is no file; it reaches the disk only with the first changed value.
constexpr const char* NEW_FILE_HEADER =
    "# ZOLT settings. ZOLT writes the values you change in its window and keeps the rest.\n";

// What the file holds now, so that only real changes are written.
struct Stored {
  int fullscreen = -1;  // -1: not in the file
  int capture = -1;
  // 0 means no usable size in the file: both keys are needed, so a lone width leaves both at 0.
  int width = 0, height = 0;
  bool placed = false;
  int x = 0, y = 0;
};

// The hooks change wanted, and settings_flush compares it with stored, edits a copy of doc and
// writes that. After a successful write doc and stored move on together, so they keep describing
// the file.
struct Settings {
  char* path = nullptr;
  IniDoc doc;
  // Set only when settings_load read the whole file without a problem; until then note_change and
  // settings_flush do nothing.
  bool writable = false;
  bool warned = false;
  Stored stored;
  Stored wanted;
  // Lets a change skip the rest time that window moves and sizes wait for.
  bool due_now = false;
  bool waiting = false;
  // Time of the latest change, not the first, so each step of a drag starts the rest time again.
  uint64_t changed_ns = 0;
  char* screenshots = nullptr;  // the folder, kept for the whole run
};

Settings settings;

uint64_t now_ns() {
  return clock_now_ns();
}

// The caller owns the copy and releases it with mem_free; null when memory runs out.
char* copy_text(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(mem_alloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

// Reading -----------------------------------------------------------------------------

struct Reading {
  // Points at the local copy in settings_load, which reaches the caller's config only at the end.
  DesktopConfig* config = nullptr;
  const char* path = nullptr;
  char* message = nullptr;
  size_t size = 0;
  // Once set, later refusals leave the message alone, so it names the first bad value.
  bool refused = false;
  int width = 0, height = 0;  // applied after the scale, which would clear them
  Stored stored;
};

// true/false, yes/no, on/off or 1/0; -1 for anything else.
int truth(const char* value) {
  for (const char* yes : {"1", "true", "yes", "on"}) {
    if (!strcasecmp(value, yes)) return 1;
  }
  for (const char* no : {"0", "false", "no", "off"}) {
    if (!strcasecmp(value, no)) return 0;
  }
  return -1;
}

// The whole value must be a number: "960px" stops strtol at the p and is refused, as is an empty
// value. out is written only on success.
bool number(const char* value, int lo, int hi, int* out) {
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so an old error would
  // refuse a good number.
  errno = 0;
  long n = std::strtol(value, &end, 10);
  if (end == value || *end || errno || n < lo || n > hi) return false;
  *out = static_cast<int>(n);
  return true;
}

// Returns false in each case, so that a reader can report and refuse in one return statement.
bool refuse(Reading* r, int line, const char* key, const char* expected, const char* value) {
  if (!r->refused) {
    std::snprintf(r->message, r->size, "%s:%d: %s: expected %s, got \"%s\"", r->path, line, key,
                  expected, value);
  }
  r->refused = true;
  return false;
}

// A key that is also an environment variable: its checks and message.
bool through_variable(Reading* r, int line, const char* key, const char* variable,
                      const char* value) {
  char why[512];
  if (desktop_setting_apply(r->config, variable, key, value, why, sizeof why) == 0) return true;
  if (!r->refused) std::snprintf(r->message, r->size, "%s:%d: %s", r->path, line, why);
  r->refused = true;
  return false;
}

// Scale, filter and fps are not noted in stored, since apply_wanted does not write them. A key not
// known here returns true and so is no error.
bool read_display(Reading* r, int line, const char* key, const char* value) {
  if (!strcasecmp(key, "scale")) return through_variable(r, line, key, "ZOLT_SCALE", value);
  if (!strcasecmp(key, "filter")) return through_variable(r, line, key, "ZOLT_FILTER", value);
  if (!strcasecmp(key, "fps")) return through_variable(r, line, key, "ZOLT_FPS", value);
  if (!strcasecmp(key, "fullscreen")) {
    int on = truth(value);
    if (on < 0) return refuse(r, line, key, "true or false", value);
    r->config->fullscreen = on == 1;
    r->stored.fullscreen = on;
  }
  return true;
}

// Width and height wait in the Reading until both are known, whereas x and y go straight into
// stored. Keys other than these four pass both checks and change nothing.
bool read_window(Reading* r, int line, const char* key, const char* value) {
  int n = 0;
  const bool size = !strcasecmp(key, "width") || !strcasecmp(key, "height");
  const bool place = !strcasecmp(key, "x") || !strcasecmp(key, "y");
  if (size && !number(value, 1, MAX_WINDOW, &n)) {
    return refuse(r, line, key, "a whole number from 1 to 16384", value);
  }
  if (place && !number(value, -MAX_PLACE, MAX_PLACE, &n)) {
    return refuse(r, line, key, "a whole number from -100000 to 100000", value);
  }
  if (!strcasecmp(key, "width")) r->width = n;
  if (!strcasecmp(key, "height")) r->height = n;
  if (!strcasecmp(key, "x")) r->stored.x = n;
  if (!strcasecmp(key, "y")) r->stored.y = n;
  // Either key alone counts as a place and the other stays 0: a lone x = 40 places the window at
  // 40, 0.
  if (place) r->stored.placed = true;
  return true;
}

// Called by ini_doc_read with the Reading as user; false marks the value as refused.
bool read_value(void* user, const char* section, const char* key, const char* value, int line) {
  Reading* r = static_cast<Reading*>(user);
  if (!strcasecmp(section, "display")) return read_display(r, line, key, value);
  if (!strcasecmp(section, "window")) return read_window(r, line, key, value);
  if (!strcasecmp(section, "mouse") && !strcasecmp(key, "capture")) {
    int on = truth(value);
    if (on < 0) return refuse(r, line, key, "true or false", value);
    r->config->mouse_capture = on == 1;
    r->stored.capture = on;
  }
  if (!strcasecmp(section, "import") && !strcasecmp(key, "up"))
    return through_variable(r, line, key, "ZOLT_UP", value);
  if (!strcasecmp(section, "screenshots") && !strcasecmp(key, "folder")) {
    if (!*value) return refuse(r, line, key, "a folder", value);
    // Releases the copy from an earlier key or load, so pointers to it end here. The config only
    // borrows the new copy, which settings keeps.
    mem_free(settings.screenshots);
    settings.screenshots = copy_text(value);
    r->config->screenshots = settings.screenshots;
  }
  return true;  // keys of other sections and later versions are kept, not read
}

const char* problem_text(IniProblem problem) {
  switch (problem) {
    case IniProblem::LONG_LINE:
      return "line too long (at most 198 characters)";
    case IniProblem::NOT_TEXT:
      return "not a text file (a zero byte)";
    default:
      return "not a setting (expected key = value, [section] or a ; comment)";
  }
}

// The file's bytes; 1 when there is no file, -1 when it cannot be read (message says why).
int read_bytes(const char* path, char** text, size_t* size, char* message, size_t message_size) {
  // Non-blocking, so that a pipe put in its place cannot hold up the start.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A missing file is the normal first start, so it gets its own result and no message.
  if (fd < 0 && errno == ENOENT) return 1;
  struct stat info;
  const char* why = nullptr;
  if (fd < 0 || fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = S_ISDIR(info.st_mode) ? "is a folder, not a file" : "not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > MAX_FILE_BYTES) {
    why = "too large for a settings file (more than 65536 bytes)";
  }
  char* buffer = nullptr;
  size_t got = 0;
  if (!why) {
    // One byte more than the limit, so a file that grew after fstat is noticed: 65537 bytes read
    // ends the loop and is refused below.
    buffer = static_cast<char*>(mem_alloc(MAX_FILE_BYTES + 1));
    if (!buffer) why = "out of memory";
  }
  while (!why && got <= MAX_FILE_BYTES) {
    ssize_t n = read(fd, buffer + got, MAX_FILE_BYTES + 1 - got);
    // A signal interrupted the read before it got anything, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    // Zero bytes is the end of the file; an error has set why just above.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (!why && got > MAX_FILE_BYTES) why = "too large for a settings file (more than 65536 bytes)";
  if (fd >= 0) close(fd);
  if (why) {
    mem_free(buffer);
    std::snprintf(message, message_size, "%s: %s", path, why);
    return -1;
  }
  *text = buffer;
  *size = got;
  return 0;
}

// Writing -----------------------------------------------------------------------------

void warn_once(const char* path, const char* why) {
  // settings_close clears the flag, so the limit of one warning holds for each loaded file.
  if (settings.warned) return;
  settings.warned = true;
  std::fprintf(stderr, "Settings not saved in %s: %s\n", path, why);
}

// The folder part of a path ("." when there is none).
void folder_of(const char* path, char* out, size_t size) {
  // "/home/me/zolt.conf" gives "/home/me", "/zolt.conf" gives "/" and "zolt.conf" gives ".".
  const char* slash = std::strrchr(path, '/');
  if (!slash)
    std::snprintf(out, size, ".");
  else if (slash == path)
    std::snprintf(out, size, "/");
  else
    std::snprintf(out, size, "%.*s", static_cast<int>(slash - path), path);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped.
bool write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new file beside the old one, renamed over it: a reader sees the old file or the new.
// A settings file that is a link (kept with other dotfiles) is written where it points.
int write_atomically(const char* path, const IniDoc& doc) {
  char real[PATH_MAX];
  // realpath fails when there is no file yet; the path is then used as given.
  const char* target = realpath(path, real) ? real : path;
  char folder[PATH_MAX];
  char temporary[PATH_MAX + 16];
  folder_of(target, folder, sizeof folder);
  if (make_folders(folder) != 0) return -1;
  if (std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", target) >=
      static_cast<int>(sizeof temporary)) {
    return errno = ENAMETOOLONG, -1;
  }
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  int fd = mkstemp(temporary);
  if (fd < 0) return -1;
  struct stat old;
  // mkstemp creates a file that only its owner can read and write, so the old file's permission
  // bits are carried over; a new file gets 0644.
  mode_t mode = stat(target, &old) == 0 ? old.st_mode & 07777 : 0644;
  // fsync comes before the rename, so that after a crash the name does not lead to a file whose
  // bytes never reached the disk.
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, doc.text, doc.size) && fsync(fd) == 0;
  // Kept because close and unlink can change errno, and the caller prints the reason of the first
  // failure.
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary, target) == 0) return 0;
  if (ok) error = errno;
  unlink(temporary);
  errno = error;
  return -1;
}

// Sets the values that differ from the file's in the text: 1 when any did, 0 when none,
// -1 out of memory.
int apply_wanted(IniDoc* doc) {
  // Reads settings but changes only the given doc; settings_flush updates stored once the write
  // has succeeded.
  const Stored& want = settings.wanted;
  Stored& have = settings.stored;
  char value[32];
  bool changed = false;
  bool failed = false;
  // After one failure no more keys are set, as the caller throws the half-edited doc away.
  auto set = [&](const char* section, const char* key, const char* text) {
    failed = failed || ini_doc_set(doc, section, key, text) != 0;
    changed = true;
  };
  // -1 in wanted means neither the file nor the window has given a value, so no key is added.
  if (want.fullscreen >= 0 && want.fullscreen != have.fullscreen) {
    set("display", "fullscreen", want.fullscreen ? "true" : "false");
  }
  // The pair is written whole: going from 960x720 to 960x600 sets width too, since the reader
  // accepts a size only with both keys.
  if (want.width && (want.width != have.width || want.height != have.height)) {
    std::snprintf(value, sizeof value, "%d", want.width);
    set("window", "width", value);
    std::snprintf(value, sizeof value, "%d", want.height);
    set("window", "height", value);
  }
  // Without a place in the file, x and y read as 0, so have.placed is what gets a window at 0, 0
  // written.
  if (want.placed && (!have.placed || want.x != have.x || want.y != have.y)) {
    std::snprintf(value, sizeof value, "%d", want.x);
    set("window", "x", value);
    std::snprintf(value, sizeof value, "%d", want.y);
    set("window", "y", value);
  }
  if (want.capture >= 0 && want.capture != have.capture) {
    set("mouse", "capture", want.capture ? "true" : "false");
  }
  return failed ? -1 : changed ? 1 : 0;
}

// The setters update wanted before they call this. A change that is due at once is flushed with
// force, which also writes a size or place still resting, because apply_wanted compares all the
// values.
void note_change(bool at_once) {
  if (!settings.writable) return;
  settings.waiting = true;
  settings.due_now = settings.due_now || at_once;
  settings.changed_ns = now_ns();
  if (at_once) settings_flush(true);
}

}  // namespace

int settings_default_path(const char* (*lookup)(const char* name), char* out, size_t size) {
  const char* config = lookup("XDG_CONFIG_HOME");
  const char* home = lookup("HOME");
  int n;
  if (config && config[0] == '/')  // a relative one is to be ignored
    n = std::snprintf(out, size, "%s/zolt/zolt.conf", config);
  else if (home && *home)
    n = std::snprintf(out, size, "%s/.config/zolt/zolt.conf", home);
  else
    return -1;
  // A path that was cut to fit would name another file, so it counts as a failure.
  return n < 0 || static_cast<size_t>(n) >= size ? -1 : 0;
}

int settings_load(const char* path, DesktopConfig* config, char* message, size_t size) {
  // Starts from a clean state with writable false, so each early return below leaves a file that
  // is not written to. Changes still waiting for an earlier file are dropped, not flushed.
  settings_close();
  if (size) message[0] = '\0';
  settings.path = copy_text(path);
  if (!settings.path) return std::snprintf(message, size, "%s: out of memory", path), -1;
  char* text = nullptr;
  size_t length = 0;
  int r = read_bytes(path, &text, &length, message, size);
  if (r < 0) return -1;
  int status = r == 1
                   ? ini_doc_set_text(&settings.doc, NEW_FILE_HEADER, std::strlen(NEW_FILE_HEADER))
                   : ini_doc_set_text(&settings.doc, text, length);
  mem_free(text);
  if (status < 0) return std::snprintf(message, size, "%s: out of memory", path), -1;
  // Values are gathered in a copy, so running out of memory above leaves the caller's config
  // untouched, while a bad line still lets the good values through.
  DesktopConfig c = *config;
  Reading reading;
  reading.config = &c;
  reading.path = path;
  reading.message = message;
  reading.size = size;
  IniProblem problem;
  int line = ini_doc_read(&settings.doc, read_value, &reading, &problem);
  if (reading.width && reading.height) {
    c.window_width = reading.width;
    c.window_height = reading.height;
    reading.stored.width = reading.width;
    reading.stored.height = reading.height;
  }
  if (reading.stored.placed) {
    c.window_placed = true;
    c.window_x = reading.stored.x;
    c.window_y = reading.stored.y;
  }
  *config = c;
  // With both equal, nothing counts as changed until a setter is called.
  settings.stored = settings.wanted = reading.stored;
  // For a refused value the reader has already written the more exact message, which must not be
  // overwritten.
  if (line && problem != IniProblem::REFUSED) {
    std::snprintf(message, size, "%s:%d: %s", path, line, problem_text(problem));
  }
  settings.writable = line == 0;
  return line == 0 ? 0 : -1;
}

void settings_set_fullscreen(bool on) {
  settings.wanted.fullscreen = on;
  note_change(true);
}

// A size out of range is ignored and the last good one stays wanted; written to the file, it would
// be refused at the next start.
void settings_set_window_size(int width, int height) {
  if (width < 1 || height < 1 || width > MAX_WINDOW || height > MAX_WINDOW) return;
  settings.wanted.width = width;
  settings.wanted.height = height;
  note_change(false);
}

// Negative places are valid, as on a screen to the left of the main one.
void settings_set_window_position(int x, int y) {
  if (x < -MAX_PLACE || y < -MAX_PLACE || x > MAX_PLACE || y > MAX_PLACE) return;
  settings.wanted.placed = true;
  settings.wanted.x = x;
  settings.wanted.y = y;
  note_change(false);
}

void settings_set_mouse_capture(bool on) {
  settings.wanted.capture = on;
  note_change(true);
}

void settings_flush(bool force) {
  if (!settings.waiting || !settings.writable) return;
  // With changes at 10.0 s and 10.2 s, a call at 10.6 s returns here and the first one from 10.7 s
  // on writes.
  if (!force && !settings.due_now && now_ns() - settings.changed_ns < REST_NS) return;
  // Cleared before the attempt, so a failed write is not repeated on each call but waits for the
  // next change.
  settings.waiting = settings.due_now = false;
  IniDoc doc;
  // The edit is made on a copy, so that settings.doc still matches the file when setting a value
  // or writing fails.
  if (ini_doc_set_text(&doc, settings.doc.text, settings.doc.size) != 0) {
    warn_once(settings.path, "out of memory");
    return;
  }
  int r = apply_wanted(&doc);
  // 0 means the values are back to what the file holds, such as a window dragged away and
  // returned, and no write is needed.
  if (r <= 0) {
    if (r < 0) warn_once(settings.path, "out of memory");
    ini_doc_free(&doc);
    return;
  }
  if (write_atomically(settings.path, doc) != 0) {
    warn_once(settings.path, std::strerror(errno));
    ini_doc_free(&doc);
    return;
  }
  ini_doc_free(&settings.doc);
  // The new text passes to settings.doc, which is why doc is not freed on this path.
  settings.doc = doc;
  settings.stored = settings.wanted;
}

// Does not flush: a caller that wants waiting changes kept calls settings_flush(true) first.
void settings_close() {
  ini_doc_free(&settings.doc);
  mem_free(settings.path);
  settings.path = nullptr;
  settings.writable = settings.warned = settings.waiting = settings.due_now = false;
  settings.stored = settings.wanted = Stored{};
  // The screenshot folder read from the file stays: the run's settings may point at it.
}
