// zolt-qav: the resource archive tool. Lists an archive, adds files to it (creating it
// when missing) and extracts its members, through the same archive code the viewer reads.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/archive.h"

namespace {

const char USAGE[] =
    "usage: zolt-qav list ARCHIVE\n"
    "       zolt-qav add ARCHIVE FILE...\n"
    "       zolt-qav extract ARCHIVE [MEMBER...]\n"
    "\n"
    "Lists, extends or unpacks a ZOLT resource archive (at most 64 members, each named\n"
    "with 1 to 12 characters, an 8.3 name).\n"
    "  list     prints each member's name, size and position\n"
    "  add      appends the files as members named after their base names; creates\n"
    "           ARCHIVE when it is missing\n"
    "  extract  writes the named members (all of them when none is named) into the\n"
    "           current folder\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "zolt-qav: %s\n", message.c_str());
  return 1;
}

// The reason archive_open gave, in words.
std::string open_error(const std::string& path, int result) {
  switch (result) {
    case -1:
      return "cannot open " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    case -2:
      return path +
             " is damaged: its directory is shorter than its count, or a member lies past its end";
    case -3:
      return path + " is not a resource archive: its member count is not between 0 and 64";
    default:
      return "cannot open " + path;
  }
}

bool same_name(const char* a, const char* b) {
  auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (!*a) return true;
  }
}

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

int list(const char* path) {
  errno = 0;
  const int result = archive_open(path, "rb");
  if (result != 0) return fail(open_error(path, result));
  for (int i = 0; i < resource_archive.count; ++i) {
    const ArchiveEntry& e = resource_archive.directory[i];
    std::printf("%-12s %10ld bytes at %ld\n", e.name, long(e.size), long(e.offset));
  }
  archive_close();
  return 0;
}

struct NewMember {
  std::string name;
  std::vector<uint8_t> data;
};

int add(const char* path, int count, char** files) {
  errno = 0;
  const int result = archive_open(path, "r+b");
  if (result != 0) return fail(open_error(path, result));
  // Everything is checked before the first byte is written.
  std::vector<NewMember> members;
  for (int i = 0; i < count; ++i) {
    const std::string file = files[i];
    const size_t slash = file.find_last_of('/');
    NewMember m{slash == std::string::npos ? file : file.substr(slash + 1), {}};
    std::string error;
    if (m.name.empty() || m.name.size() > 12)
      error = "member names are 1 to 12 characters: " + file;
    else if (archive_find(m.name.c_str()) >= 0)
      error = std::string(path) + " already holds " + m.name;
    for (const NewMember& other : members)
      if (error.empty() && same_name(other.name.c_str(), m.name.c_str()))
        error = m.name + " is named twice";
    if (error.empty()) read_whole(file, m.data, error);
    if (!error.empty()) {
      archive_close();
      return fail(error);
    }
    members.push_back(std::move(m));
  }
  if (resource_archive.count + count > ARCHIVE_MAX_ENTRIES) {
    archive_close();
    return fail(std::string(path) + " has room for " +
                std::to_string(ARCHIVE_MAX_ENTRIES - resource_archive.count) + " more members");
  }
  for (const NewMember& m : members) {
    const int added = archive_add_member(m.name.c_str(), m.data.data(), int32_t(m.data.size()));
    if (added != 0) {
      archive_close();
      return fail(added == -3 ? "cannot write " + std::string(path) : "cannot add " + m.name);
    }
  }
  archive_close();
  return 0;
}

// Members are written into the current folder only: a name that would lead elsewhere is refused.
bool plain_file_name(const char* name) {
  return name[0] && !std::strpbrk(name, "/\\") && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

int extract_one(int index) {
  const ArchiveEntry& e = resource_archive.directory[index];
  if (!plain_file_name(e.name))
    return fail(std::string("refusing to extract ") + e.name + ": not a plain file name");
  std::vector<uint8_t> data(size_t(e.size));
  if (std::fseek(resource_archive.file, e.offset, SEEK_SET) != 0 ||
      std::fread(data.data(), 1, data.size(), resource_archive.file) != data.size())
    return fail(std::string("cannot read member ") + e.name);
  FILE* out = std::fopen(e.name, "wb");
  if (!out) return fail(std::string("cannot create ") + e.name + ": " + std::strerror(errno));
  const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (std::fclose(out) != 0 || !written) return fail(std::string("cannot write ") + e.name);
  return 0;
}

int extract(const char* path, int count, char** names) {
  errno = 0;
  const int result = archive_open(path, "rb");
  if (result != 0) return fail(open_error(path, result));
  int status = 0;
  if (count == 0) {
    for (int i = 0; i < resource_archive.count && status == 0; ++i) status = extract_one(i);
  } else {
    for (int i = 0; i < count && status == 0; ++i) {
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
  if (argc >= 3) {
    const std::string command = argv[1];
    if (command == "list" && argc == 3) return list(argv[2]);
    if (command == "add" && argc >= 4) return add(argv[2], argc - 3, argv + 3);
    if (command == "extract") return extract(argv[2], argc - 3, argv + 3);
  }
  std::fputs(USAGE, stderr);
  return 1;
}
