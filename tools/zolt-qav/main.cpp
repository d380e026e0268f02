// zolt-qav: the resource archive tool. Lists an archive, adds files to it (creating it
// when missing), removes or replaces members and extracts them, through the same archive
// code the viewer reads. It reports what it did in its own words: the archive's console
// lines are the viewer's, not the tool's.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "gfx2d/archive.h"
#include "platform/dos_file.h"

namespace {

const CommandLine LINE{
    "zolt-qav",
    "zolt-qav lists, changes or unpacks a ZOLT resource archive (at most 64 members, each "
    "named with 1 to 12 characters, an 8.3 name), through the archive code the viewer reads.",
    "remove and replace (and an add that cannot extend ARCHIVE where it lies) write the new\n"
    "archive beside the old one and rename it over the old one once it is complete, so a\n"
    "failure leaves ARCHIVE as it was; an ARCHIVE that is a link is written where it points.\n"
    "\n"
    "Examples:\n"
    "  zolt-qav list zolt.qav\n"
    "  zolt-qav replace zolt.qav about.pcx my-about.pcx\n"
    "  zolt-qav extract --force zolt.qav font6x7.pcx\n"
    "See zolt-qav(1)."};

struct Command {
  std::string archive;
  std::vector<std::string> names;  // files to add, or members
  std::string member, file;        // replace
  bool force = false;              // extract over existing files
};

int fail(const std::string& message) {
  std::fprintf(stderr, "zolt-qav: %s\n", message.c_str());
  return 1;
}

// Empty when errno is 0. Callers set errno to 0 before the call they report on, so an older error
// is not given as the reason.
std::string system_error() {
  return errno ? std::string(": ") + std::strerror(errno) : "";
}

// The reason archive_open gave, in words.
std::string open_error(const std::string& path, int result) {
  switch (result) {
    case -2:
      return path + " is damaged: its directory is shorter than its count, or a name has no end";
    case -3:
      return path + " is not a resource archive: its member count is not between 0 and 64";
    default:
      return "cannot open " + path + system_error();
  }
}

// On failure the message is already printed, so callers just return 1. After a 0 they must call
// archive_close on every way out, directly or through rebuild.
int open_archive(const char* path, const char* mode) {
  errno = 0;
  const int result = archive_open(path, mode);
  return result == 0 ? 0 : fail(open_error(path, result));
}

bool same_name(const char* a, const char* b) {
  // Folds only the letters a to z, whatever the locale, so "die.geo" equals "DIE.GEO" and bytes
  // above 127 must match exactly.
  auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    // Both bytes are equal here, so a zero in one means that both names ended together.
    if (!*a) return true;
  }
}

// error must be empty on entry, because the result is taken from it at the end.
bool read_whole(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  uint8_t block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
    out.insert(out.end(), block, block + n);
    // Member sizes are passed on as int32_t. Stopping just past that limit keeps a huge file from
    // filling memory and makes the later casts exact.
    if (out.size() > size_t(INT32_MAX)) break;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed)
    error = "cannot read " + path;
  else if (out.size() > size_t(INT32_MAX))
    error = path + " is too large for an archive member";
  return error.empty();
}

// Owns copies of the name and bytes, so it stays valid after the archive it came from is closed.
struct NewMember {
  std::string name;
  std::vector<uint8_t> data;
};

// The bytes of member index of the open archive.
bool read_member(int index, std::vector<uint8_t>& out, std::string& error) {
  const ArchiveEntry& e = resource_archive.directory[index];
  // The file is read from where archive_member leaves it, and is not closed here.
  FILE* file = archive_member(index);
  if (!file) {
    error = std::string("member ") + e.name + " is damaged: its bytes lie outside the archive";
    return false;
  }
  out.resize(size_t(e.size));
  // A member of size 0 passes: nothing is asked for and nothing is read.
  if (std::fread(out.data(), 1, out.size(), file) != out.size()) {
    error = std::string("cannot read member ") + e.name;
    return false;
  }
  return true;
}

// Every member of the open archive, in directory order; the bytes of member `skip` (one
// about to be replaced, perhaps because it is damaged) are left unread.
bool read_members(std::vector<NewMember>& out, std::string& error, int skip = -1) {
  // Sized in advance so that out[i] is directory entry i, even for the skipped member; replace
  // relies on this when it indexes the result.
  out.assign(size_t(resource_archive.count), {});
  for (int i = 0; i < resource_archive.count; ++i) {
    out[size_t(i)].name = resource_archive.directory[i].name;
    if (i != skip && !read_member(i, out[size_t(i)].data, error)) return false;
  }
  return true;
}

// Writes members into a new archive beside path and renames it over path. The old archive
// is untouched until the new one is complete; on a failure the new one is removed. An
// archive that is a link is rebuilt where the link points, as an add writes through it.
int rebuild(const char* archive, const std::vector<NewMember>& members) {
  archive_close();
  char real[PATH_MAX];
  const char* path = realpath(archive, real) ? real : archive;
  std::string temp = std::string(path) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    return fail("cannot create a new archive beside " + std::string(path) + system_error());
  // The new archive keeps the old one's permissions.
  if (FILE* old = dos_fopen(path, "rb")) {
    struct stat st;
    if (fstat(fileno(old), &st) == 0) fchmod(fd, st.st_mode & 07777);
    std::fclose(old);
  }
  const std::string unwritten =
      "cannot write the new archive, " + std::string(path) + " is unchanged";
  auto give_up = [&](const std::string& message) {
    archive_close();
    close(fd);
    unlink(temp.c_str());
    return fail(message);
  };
  // The empty archive to grow: a count of 0 and a zeroed directory area.
  const std::vector<uint8_t> empty(size_t(ARCHIVE_DATA_START), 0);
  errno = 0;
  if (write(fd, empty.data(), empty.size()) != ssize_t(empty.size()) ||
      archive_open(temp.c_str(), "r+b") != 0)
    return give_up(unwritten + system_error());
  for (const NewMember& m : members) {
    errno = 0;
    if (archive_add_member(m.name.c_str(), m.data.data(), int32_t(m.data.size())) != 0)
      return give_up(unwritten + system_error());
  }
  archive_close();
  errno = 0;
  if (fsync(fd) != 0) return give_up(unwritten + system_error());
  close(fd);
  if (dos_rename(temp.c_str(), path) != 0) {
    const std::string message = "cannot replace " + std::string(path) + system_error();
    unlink(temp.c_str());
    return fail(message);
  }
  return 0;
}

int list(const char* path) {
  if (open_archive(path, "rb") != 0) return 1;
  for (int i = 0; i < resource_archive.count; ++i) {
    const ArchiveEntry& e = resource_archive.directory[i];
    // archive_member serves only as a test here: a null result marks the member as damaged and the
    // listing goes on.
    std::printf("%-12s %10ld bytes at %ld%s\n", e.name, long(e.size), long(e.offset),
                archive_member(i) ? "" : " (damaged: outside the file)");
  }
  archive_close();
  return 0;
}

// Reads the files to add, named after their base names; checks names before anything is
// written.
bool read_new_members(int count, char** files, std::vector<NewMember>& out, std::string& error) {
  for (int i = 0; i < count; ++i) {
    const std::string file = files[i];
    // "objects/DIE.GEO" becomes the member DIE.GEO. A path ending in a slash leaves an empty name,
    // which the length check refuses.
    const size_t slash = file.find_last_of('/');
    NewMember m{slash == std::string::npos ? file : file.substr(slash + 1), {}};
    if (m.name.empty() || m.name.size() > 12)
      error = "member names are 1 to 12 characters: " + file;
    for (const NewMember& other : out)
      if (error.empty() && same_name(other.name.c_str(), m.name.c_str()))
        error = m.name + " is named twice";
    // Each check runs only while error is empty, so the first problem found is the one reported
    // and a file with a bad name is never read.
    if (error.empty()) read_whole(file, m.data, error);
    if (!error.empty()) return false;
    out.push_back(std::move(m));
  }
  return true;
}

// Relies on new members being appended: those from index first to the end are the ones just added.
void report_added(int first) {
  for (int i = first; i < resource_archive.count; ++i) {
    const ArchiveEntry& e = resource_archive.directory[i];
    std::printf("added %s: %ld bytes at %ld\n", e.name, long(e.size), long(e.offset));
  }
}

// Adds in place after the last member; an archive that cannot grow where it lies (a
// member inside its directory area) is rebuilt with the new members at its end.
int add(const char* path, int count, char** files) {
  std::vector<NewMember> members;
  std::string error;
  if (!read_new_members(count, files, members, error)) return fail(error);
  // Only finds out whether the archive exists. This must be asked before open_archive, which
  // creates a missing one.
  FILE* existing = dos_fopen(path, "rb");
  if (existing) std::fclose(existing);
  if (open_archive(path, "r+b") != 0) return 1;
  if (!existing) std::printf("created %s\n", path);
  for (const NewMember& m : members)
    if (archive_find(m.name.c_str()) >= 0) {
      archive_close();
      return fail(std::string(path) + " already holds " + m.name);
    }
  const int before = resource_archive.count;
  // With the limit of 64 that USAGE states, 62 members and three new files make 65, so the command
  // is refused with room for 2 more.
  if (before + count > ARCHIVE_MAX_ENTRIES) {
    archive_close();
    return fail(std::string(path) + " has room for " +
                std::to_string(ARCHIVE_MAX_ENTRIES - before) + " more members");
  }
  if (archive_next_offset() < 0) {
    std::vector<NewMember> all;
    // All old members are read while the archive is still open, since rebuild closes it. One
    // unreadable member stops the command before anything is written.
    if (!read_members(all, error)) {
      archive_close();
      return fail(error);
    }
    all.insert(all.end(), members.begin(), members.end());
    // Opened again because rebuild leaves no archive open and report_added reads the new offsets
    // from the directory.
    if (rebuild(path, all) != 0 || open_archive(path, "rb") != 0) return 1;
    std::printf("rebuilt %s: its members now lie one after another from %ld\n", path,
                long(ARCHIVE_DATA_START));
  } else {
    for (const NewMember& m : members) {
      errno = 0;
      if (archive_add_member(m.name.c_str(), m.data.data(), int32_t(m.data.size())) != 0) {
        // Members added before the failing one are already in the archive, so they are reported
        // before the error.
        report_added(before);
        const std::string message = "cannot add " + m.name + " to " + path + system_error();
        archive_close();
        return fail(message);
      }
    }
  }
  report_added(before);
  archive_close();
  return 0;
}

int remove_members(const char* path, int count, char** names) {
  if (open_archive(path, "rb") != 0) return 1;
  // Every name is checked before any member is read, so one misspelt name means that nothing is
  // removed.
  for (int i = 0; i < count; ++i)
    if (archive_find(names[i]) < 0) {
      archive_close();
      return fail(std::string(path) + " has no member " + names[i]);
    }
  std::vector<NewMember> kept;
  std::vector<std::string> removed;
  std::string error;
  for (int i = 0; i < resource_archive.count && error.empty(); ++i) {
    const char* name = resource_archive.directory[i].name;
    bool named = false;
    // Naming a member twice does no harm, since the flag is merely set again.
    for (int n = 0; n < count; ++n) named = named || same_name(name, names[n]);
    if (named) {
      // Copied into a string because the directory entry will not outlast rebuild, and the names
      // are printed only after it succeeds.
      removed.push_back(name);
      continue;
    }
    kept.push_back({name, {}});
    read_member(i, kept.back().data, error);
  }
  if (!error.empty()) {
    archive_close();
    return fail(error);
  }
  if (rebuild(path, kept) != 0) return 1;
  for (const std::string& name : removed) std::printf("removed %s\n", name.c_str());
  return 0;
}

int replace(const char* path, const char* name, const char* file) {
  std::vector<uint8_t> data;
  std::string error;
  // The new bytes are read before the archive is opened, so an unreadable FILE needs no clean-up.
  if (!read_whole(file, data, error)) return fail(error);
  if (open_archive(path, "rb") != 0) return 1;
  const int index = archive_find(name);
  std::vector<NewMember> members;
  if (index < 0)
    error = std::string(path) + " has no member " + name;
  else
    read_members(members, error, index);
  if (!error.empty()) {
    archive_close();
    return fail(error);
  }
  NewMember& m = members[size_t(index)];
  // Taken now, because rebuild closes this archive and fills the directory with the new one.
  const long old_size = long(resource_archive.directory[index].size);
  m.data = std::move(data);
  if (rebuild(path, members) != 0) return 1;
  std::printf("replaced %s: %zu bytes, was %ld\n", m.name.c_str(), m.data.size(), old_size);
  return 0;
}

// Members are written into the current folder only: a name that would lead elsewhere is refused.
bool plain_file_name(const char* name) {
  // Refuses an empty name, the two folder names and anything holding a slash or backslash, such as
  // "../DIE.GEO".
  return name[0] && !std::strpbrk(name, "/\\") && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

// A file of the member's name that is there already: extract leaves it alone unless forced.
bool in_the_way(const char* name) {
  struct stat info;
  return lstat(name, &info) == 0;
}

// With force, a file in the way is taken away first, so that a link there is replaced rather
// than written through.
int extract_one(int index, bool force) {
  const ArchiveEntry& e = resource_archive.directory[index];
  std::vector<uint8_t> data;
  std::string error;
  if (!read_member(index, data, error)) return fail(error);
  if (force && in_the_way(e.name) && unlink(e.name) != 0)
    return fail(std::string("cannot replace ") + e.name + ": " + std::strerror(errno));
  FILE* out = std::fopen(e.name, "wbx");
  if (!out) return fail(std::string("cannot create ") + e.name + ": " + std::strerror(errno));
  const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (std::fclose(out) != 0 || !written) return fail(std::string("cannot write ") + e.name);
  std::printf("extracted %s: %zu bytes\n", e.name, data.size());
  return 0;
}

// Every member to write is checked before the first is written: a member that is not there,
// a name that would lead elsewhere, or (without force) a file already there refuses the
// whole extraction.
int extract(const char* path, int count, char** names, bool force) {
  if (open_archive(path, "rb") != 0) return 1;
  std::vector<int> chosen;
  std::string error;
  for (int i = 0; i < (count ? count : resource_archive.count) && error.empty(); ++i) {
    const int index = count ? archive_find(names[i]) : i;
    const char* name = index < 0 ? names[i] : resource_archive.directory[index].name;
    if (index < 0)
      error = std::string(path) + " has no member " + name;
    else if (!plain_file_name(name))
      error = std::string("refusing to extract ") + name + ": not a plain file name";
    else if (!force && in_the_way(name))
      error = std::string("refusing to overwrite ") + name +
              ": it is there already (--force "
              "replaces it)";
    chosen.push_back(index);
  }
  int status = error.empty() ? 0 : fail(error);
  for (size_t i = 0; i < chosen.size() && status == 0; ++i) status = extract_one(chosen[i], force);
  archive_close();
  return status;
}

void define(CLI::App& app, Command& c) {
  app.require_subcommand(1);
  auto command = [&](const char* name, const char* what) {  // each takes the archive first
    CLI::App* sub = app.add_subcommand(name, what);
    sub->add_option("ARCHIVE", c.archive, "the archive")->required();
    return sub;
  };
  command("list", "prints each member's name, size and position");
  command("add",
          "adds the files as members named after their base names; creates ARCHIVE when it is "
          "missing")
      ->add_option("FILE", c.names, "the files to add")
      ->required();
  command("remove", "takes the named members out")
      ->add_option("MEMBER", c.names, "the members to take out")
      ->required();
  CLI::App* replace =
      command("replace", "gives the named member the bytes of FILE, keeping its name and place");
  replace->add_option("MEMBER", c.member, "the member to replace")->required();
  replace->add_option("FILE", c.file, "the file that holds its new bytes")->required();
  CLI::App* extract =
      command("extract",
              "writes the named members (all of them when none is named) into the current "
              "folder; a file that is there already is left alone unless --force is given");
  extract->add_option("MEMBER", c.names, "the members to write (default: all)");
  extract->add_flag("--force", c.force, "replace files that are there already");
}

// The members' names or files, as the commands take them.
std::vector<char*> pointers(std::vector<std::string>& names) {
  std::vector<char*> out;
  for (std::string& n : names) out.push_back(n.data());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Command c;
  std::string command;
  const int parsed = command_line_parse(LINE, argc, argv, [&](CLI::App& app) {
    define(app, c);
    app.final_callback([&app, &command] { command = app.get_subcommands().at(0)->get_name(); });
  });
  if (parsed != COMMAND_LINE_RUN) return parsed;
  archive_set_quiet(true);
  std::vector<char*> names = pointers(c.names);
  const int count = static_cast<int>(names.size());
  const char* path = c.archive.c_str();
  if (command == "list") return list(path);
  if (command == "add") return add(path, count, names.data());
  if (command == "remove") return remove_members(path, count, names.data());
  if (command == "replace") return replace(path, c.member.c_str(), c.file.c_str());
  return extract(path, count, names.data(), c.force);
}
