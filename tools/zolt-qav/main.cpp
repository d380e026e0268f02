// zolt-qav: the resource archive tool. Lists an archive, adds files to it (creating it
// when missing), removes or replaces members and extracts them, through the same archive
// code the viewer reads. It reports what it did in its own words: the archive's console
// lines are the viewer's, not the tool's.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/archive.h"
#include "platform/dos_file.h"

namespace {

// Carries out one command per run on an archive reached through the global resource_archive, which
// holds one open archive at a time. Listing and extracting only read it. Adding normally appends
// in place; removing and replacing load the members into memory and hand them to rebuild, which
// writes a complete new file and renames it over the old one. Functions returning int give an exit
// status and have already printed their message when it is 1, while those returning bool leave the
// text in error for the caller to print.
const char USAGE[] =
    "usage: zolt-qav list ARCHIVE\n"
    "       zolt-qav add ARCHIVE FILE...\n"
    "       zolt-qav remove ARCHIVE MEMBER...\n"
    "       zolt-qav replace ARCHIVE MEMBER FILE\n"
    "       zolt-qav extract ARCHIVE [MEMBER...]\n"
    "\n"
    "Lists, changes or unpacks a ZOLT resource archive (at most 64 members, each named\n"
    "with 1 to 12 characters, an 8.3 name).\n"
    "  list     prints each member's name, size and position\n"
    "  add      adds the files as members named after their base names; creates\n"
    "           ARCHIVE when it is missing\n"
    "  remove   takes the named members out\n"
    "  replace  gives the named member the bytes of FILE, keeping its name and place\n"
    "  extract  writes the named members (all of them when none is named) into the\n"
    "           current folder\n"
    "remove and replace (and an add that cannot extend ARCHIVE where it lies) write the\n"
    "new archive beside the old one and rename it over the old one once it is complete,\n"
    "so a failure leaves ARCHIVE as it was.\n";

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
// is untouched until the new one is complete; on a failure the new one is removed.
int rebuild(const char* path, const std::vector<NewMember>& members) {
  // resource_archive is needed for the new file, so the old one is closed first. Whatever is to be
  // kept must already be in members.
  archive_close();
  // The temporary name starts with the full path, which puts it in the same folder and so on the
  // same file system, as the rename needs.
  std::string temp = std::string(path) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    return fail("cannot create a new archive beside " + std::string(path) + system_error());
  // The new archive keeps the old one's permissions.
  if (FILE* old = dos_fopen(path, "rb")) {
    // mkstemp creates a file that only its owner can read and write, so the mode is copied from
    // the old archive where it can be read.
    struct stat st;
    if (fstat(fileno(old), &st) == 0) fchmod(fd, st.st_mode & 07777);
    std::fclose(old);
  }
  const std::string unwritten =
      "cannot write the new archive, " + std::string(path) + " is unchanged";
  // The message is put together before this runs, so closing and unlinking cannot change the errno
  // it describes.
  auto give_up = [&](const std::string& message) {
    archive_close();
    close(fd);
    unlink(temp.c_str());
    return fail(message);
  };
  // The empty archive to grow: a count of 0 and a zeroed directory area.
  const std::vector<uint8_t> empty(size_t(ARCHIVE_DATA_START), 0);
  errno = 0;
  // The descriptor writes the empty start, then the archive code opens the same file by name and
  // grows it. The descriptor stays open for the fsync.
  if (write(fd, empty.data(), empty.size()) != ssize_t(empty.size()) ||
      archive_open(temp.c_str(), "r+b") != 0)
    return give_up(unwritten + system_error());
  for (const NewMember& m : members) {
    errno = 0;
    if (archive_add_member(m.name.c_str(), m.data.data(), int32_t(m.data.size())) != 0)
      return give_up(unwritten + system_error());
  }
  // Closed before the fsync, so that the sync covers what the archive code wrote.
  archive_close();
  errno = 0;
  if (fsync(fd) != 0) return give_up(unwritten + system_error());
  // From here give_up may no longer be used, as it would close the descriptor a second time; the
  // rename's failure path does its own unlink.
  close(fd);
  if (dos_rename(temp.c_str(), path) != 0) {
    // Built before unlink, which could overwrite errno.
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

int extract_one(int index) {
  const ArchiveEntry& e = resource_archive.directory[index];
  if (!plain_file_name(e.name))
    return fail(std::string("refusing to extract ") + e.name + ": not a plain file name");
  std::vector<uint8_t> data;
  std::string error;
  // The member is read completely before the output is opened, since "wb" empties an existing file
  // of that name. A damaged member therefore leaves such a file alone.
  if (!read_member(index, data, error)) return fail(error);
  FILE* out = std::fopen(e.name, "wb");
  if (!out) return fail(std::string("cannot create ") + e.name + ": " + std::strerror(errno));
  const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  // fclose is called whether or not the write was complete, and its own failure counts because
  // buffered bytes may reach the disk only then.
  if (std::fclose(out) != 0 || !written) return fail(std::string("cannot write ") + e.name);
  std::printf("extracted %s: %zu bytes\n", e.name, data.size());
  return 0;
}

int extract(const char* path, int count, char** names) {
  if (open_archive(path, "rb") != 0) return 1;
  int status = 0;
  if (count == 0) {
    // Stops at the first failure; files already extracted stay in place.
    for (int i = 0; i < resource_archive.count && status == 0; ++i) status = extract_one(i);
  } else {
    for (int i = 0; i < count && status == 0; ++i) {
      // Names are looked up one at a time, so members named before an unknown one have already
      // been written, unlike in remove_members.
      const int index = archive_find(names[i]);
      status =
          index < 0 ? fail(std::string(path) + " has no member " + names[i]) : extract_one(index);
    }
  }
  archive_close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  archive_set_quiet(true);
  // argv[2] exists from here on. A command with the wrong number of arguments matches none of the
  // lines below and falls through to the usage text with status 1.
  if (argc >= 3) {
    const std::string command = argv[1];
    if (command == "list" && argc == 3) return list(argv[2]);
    if (command == "add" && argc >= 4) return add(argv[2], argc - 3, argv + 3);
    if (command == "remove" && argc >= 4) return remove_members(argv[2], argc - 3, argv + 3);
    if (command == "replace" && argc == 5) return replace(argv[2], argv[3], argv[4]);
    // With no member names the count is 0, which extract takes to mean every member.
    if (command == "extract") return extract(argv[2], argc - 3, argv + 3);
  }
  std::fputs(USAGE, stderr);
  return 1;
}
