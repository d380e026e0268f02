// The object catalogue and the Open sub-menu.
#include "app/catalogue.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/object_loading.h"
#include "model/loader.h"
#include "platform/dos_file.h"
#include "platform/mem.h"
#include "ui/menu.h"

CatalogueEntry* catalogue = nullptr;
int32_t catalogue_count = 0;
MenuItem* open_menu = nullptr;

namespace {

constexpr int32_t LIST_CHUNK = 20;
constexpr int CATALOGUE_NAME_WIDTH = 12;  // the Open pop-up is as wide as an 8.3 name

// Matches one part (base or extension) of a DOS pattern, '*' and '?' as wildcards.
bool part_matches(const char* pattern, const char* name) {
  for (;; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (part_matches(pattern + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*pattern == '\0') return *name == '\0';
    if (*name == '\0') return false;
    if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) !=
                               std::toupper(static_cast<unsigned char>(*name))) {
      return false;
    }
  }
}

// Splits "BASE.EXT" at its last dot into two buffers.
void split_name(const char* name, char* base, char* ext, size_t size) {
  const char* dot = std::strrchr(name, '.');
  size_t base_len = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  if (base_len >= size) base_len = size - 1;
  std::memcpy(base, name, base_len);
  base[base_len] = '\0';
  std::snprintf(ext, size, "%s", dot ? dot + 1 : "");
}

bool is_83_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'()-@^_`{}~", c);
}

// Up to limit characters of a name part as an alias keeps them: in upper case, a plus,
// comma, semicolon, equals sign or bracket as '_', spaces, dots and every other character
// that an 8.3 name cannot hold dropped. The length kept.
size_t alias_part(const char* begin, const char* end, char* out, size_t limit) {
  size_t kept = 0;
  for (const char* c = begin; c < end && kept < limit; ++c) {
    if (std::strchr("+,;=[]", *c)) {
      out[kept++] = '_';
    } else if (*c != '.' && is_83_char(*c)) {
      out[kept++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  }
  out[kept] = '\0';
  return kept;
}

// The name after a path's last separator.
const char* disk_name(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}

int compare_disk_names(const void* a, const void* b) {
  return std::strcmp(disk_name(static_cast<const CatalogueEntry*>(a)->path),
                     disk_name(static_cast<const CatalogueEntry*>(b)->path));
}

// Entries still to be named first (the rest have a shown name already), those by the
// alias they would take with tail 1, then by name on disk: names that share an alias stem
// then follow one another, so the tails count up without starting over each time.
int compare_for_alias(const void* a, const void* b) {
  const auto* x = static_cast<const CatalogueEntry*>(a);
  const auto* y = static_cast<const CatalogueEntry*>(b);
  if ((x->name[0] == '\0') != (y->name[0] == '\0')) return x->name[0] == '\0' ? -1 : 1;
  char x_key[13] = "", y_key[13] = "";
  dos_alias(disk_name(x->path), 1, x_key);
  dos_alias(disk_name(y->path), 1, y_key);
  const int by_key = std::strcmp(x_key, y_key);
  return by_key != 0 ? by_key : compare_disk_names(a, b);
}

bool name_taken(const CatalogueEntry* list, int32_t count, const char* name) {
  for (int32_t i = 0; i < count; ++i) {
    if (std::strcmp(list[i].name, name) == 0) return true;
  }
  return false;
}

constexpr int MAX_ALIAS_TAIL = 999999;  // "X~999999.GEO": the base is down to one character

// Gives entries [first, count) shown names that no other entry of the list has, as DOS
// gave short names within a folder: an 8.3 name shows as itself in upper case; every other
// name, and an 8.3 name whose upper-case form an earlier one took (a.geo beside A.GEO),
// shows as its alias with the lowest free tail. 8.3 names go first, each pass in byte
// order of the names on disk, so the names come out the same from run to run. An entry
// that cannot be named is left with an empty name.
void assign_shown_names(CatalogueEntry* list, int32_t first, int32_t count) {
  CatalogueEntry* fresh = list + first;
  const int32_t fresh_count = count - first;
  for (int32_t i = 0; i < fresh_count; ++i) fresh[i].name[0] = '\0';
  std::qsort(fresh, fresh_count, sizeof(CatalogueEntry), compare_disk_names);
  for (int32_t i = 0; i < fresh_count; ++i) {
    const char* name = disk_name(fresh[i].path);
    if (!is_dos_83_name(name)) continue;
    char shown[13];
    size_t length = 0;
    for (; name[length]; ++length) {
      shown[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[length])));
    }
    shown[length] = '\0';
    if (!name_taken(list, count, shown)) std::memcpy(fresh[i].name, shown, sizeof shown);
  }
  std::qsort(fresh, fresh_count, sizeof(CatalogueEntry), compare_for_alias);
  char stem[13] = "";
  int tail = 1;
  for (int32_t i = 0; i < fresh_count && fresh[i].name[0] == '\0'; ++i) {
    const char* name = disk_name(fresh[i].path);
    char key[13];
    if (!dos_alias(name, 1, key)) continue;
    if (std::strcmp(key, stem) != 0) tail = 1;
    std::memcpy(stem, key, sizeof key);
    char shown[13];
    for (; tail <= MAX_ALIAS_TAIL; ++tail) {
      dos_alias(name, tail, shown);
      if (!name_taken(list, count, shown)) break;
    }
    if (tail > MAX_ALIAS_TAIL) continue;
    std::memcpy(fresh[i].name, shown, sizeof shown);
    ++tail;
  }
}

// Drops the entries of [first, count) that have no shown name, with their paths.
void drop_unnamed(CatalogueEntry* list, int32_t first, int32_t& count) {
  int32_t kept = first;
  for (int32_t i = first; i < count; ++i) {
    if (list[i].name[0] == '\0') {
      mem_free(list[i].path);
    } else {
      list[kept++] = list[i];
    }
  }
  count = kept;
}

// dir + "\\" + name in a new block, or null when there is no memory for it.
char* join_path(const char* dir, const char* name) {
  const size_t size = std::strlen(dir) + 1 + std::strlen(name) + 1;
  auto* path = static_cast<char*>(mem_alloc(size));
  if (path) std::snprintf(path, size, "%s\\%s", dir, name);
  return path;
}

// The length of a listed file, or -1 when it is not a regular file or cannot be opened.
// The type is checked before the open: opening a named pipe waits for a writer forever.
int32_t file_length(const char* path) {
  struct stat info;
  if (dos_stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  FILE* f = dos_fopen(path, "rb");
  if (!f) return -1;
  int32_t length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long end = std::ftell(f);
    length = end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
  }
  std::fclose(f);
  return length;
}

// Appends one entry, which takes the path, growing the list by 20 when full; false when
// growing fails (the path is then still the caller's).
bool list_append(CatalogueEntry*& list, int32_t& count, int32_t& capacity, const char* name,
                 int32_t size, char* path) {
  if (count == capacity) {
    void* grown = mem_realloc(list, sizeof(CatalogueEntry) * (capacity + LIST_CHUNK));
    if (!grown) return false;
    list = static_cast<CatalogueEntry*>(grown);
    capacity += LIST_CHUNK;
  }
  CatalogueEntry& entry = list[count++];
  std::memset(entry.name, 0, sizeof entry.name);
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.size = size;
  entry.path = path;
  return true;
}

// By shown name, which no two entries share.
int compare_entries(const void* a, const void* b) {
  return std::strcmp(static_cast<const CatalogueEntry*>(a)->name,
                     static_cast<const CatalogueEntry*>(b)->name);
}

}  // namespace

bool dos_name_matches(const char* pattern, const char* name) {
  char pattern_base[64], pattern_ext[64], name_base[64], name_ext[64];
  split_name(pattern, pattern_base, pattern_ext, sizeof pattern_base);
  split_name(name, name_base, name_ext, sizeof name_base);
  return part_matches(pattern_base, name_base) && part_matches(pattern_ext, name_ext);
}

bool dos_alias(const char* name, int tail, char* out) {
  if (tail < 1 || tail > MAX_ALIAS_TAIL) return false;
  char tail_text[9];
  const int tail_length = std::snprintf(tail_text, sizeof tail_text, "~%d", tail);
  const char* end = name + std::strlen(name);
  const char* dot = std::strrchr(name, '.');
  // base (at most 8 - tail), tail, '.' and extension (at most 3): 12 characters at most.
  size_t length = alias_part(name, dot ? dot : end, out, static_cast<size_t>(8 - tail_length));
  if (length == 0) return false;
  std::memcpy(out + length, tail_text, static_cast<size_t>(tail_length) + 1);
  length += static_cast<size_t>(tail_length);
  char ext[4];
  if (dot && alias_part(dot + 1, end, ext, 3) > 0) {
    out[length] = '.';
    std::memcpy(out + length + 1, ext, std::strlen(ext) + 1);
  }
  return true;
}

bool is_dos_83_name(const char* name) {
  const char* dot = std::strchr(name, '.');
  size_t base = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  size_t ext = dot ? std::strlen(dot + 1) : 0;
  if (base < 1 || base > 8 || ext > 3 || (dot && ext == 0)) return false;
  for (const char* c = name; *c; ++c) {
    if (c != dot && !is_83_char(*c)) return false;
  }
  return true;
}

int scan_directory(const char* dir, const char* pattern, CatalogueEntry** out_list,
                   int32_t* out_count) {
  DosDirectory* listing = dos_open_directory(dir);
  if (!listing) return -2;
  int32_t capacity = LIST_CHUNK;
  int32_t count = 0;
  auto* list = static_cast<CatalogueEntry*>(mem_alloc(sizeof(CatalogueEntry) * capacity));
  if (!list) {
    dos_close_directory(listing);
    return -3;
  }
  while (const char* name = dos_read_directory(listing)) {
    if (!dos_name_matches(pattern, name)) continue;
    // A '\\' in a name on disk would read as a folder separator: no path names that file.
    if (std::strchr(name, '\\')) continue;
    char* path = join_path(dir, dos_directory_disk_name(listing));
    const int32_t size = path ? file_length(path) : 0;
    if (path && size <= 0) {
      mem_free(path);
      continue;
    }
    if (!path || !list_append(list, count, capacity, name, size, path)) {
      mem_free(path);
      dos_close_directory(listing);
      catalogue_list_free(list, count);
      return -4;
    }
  }
  dos_close_directory(listing);
  assign_shown_names(list, 0, count);
  drop_unnamed(list, 0, count);
  void* trimmed = count > 0 ? mem_realloc(list, sizeof(CatalogueEntry) * count) : nullptr;
  if (!trimmed) {
    catalogue_list_free(list, count);
    return -5;
  }
  *out_list = static_cast<CatalogueEntry*>(trimmed);
  *out_count = count;
  return 0;
}

void catalogue_list_free(CatalogueEntry* list, int32_t count) {
  for (int32_t i = 0; list && i < count; ++i) mem_free(list[i].path);
  mem_free(list);
}

void build_catalogue(MenuItem* open_item) {
  CatalogueEntry* geo = nullptr;
  CatalogueEntry* gem = nullptr;
  int32_t geo_count = 0, gem_count = 0;
  if (scan_directory("geo", "*.geo", &geo, &geo_count) != 0) {
    fatal_exit("ERROR CANNOT FIND .GEO OBJECTS INTO \"GEO\" DIRECTORY !!");
  }
  if (scan_directory("gem", "*.gem", &gem, &gem_count) != 0) {
    catalogue_list_free(geo, geo_count);
    fatal_exit("ERROR CANNOT FIND .GEM OBJECTS INTO \"GEM\" DIRECTORY !!");
  }
  void* merged = mem_realloc(geo, sizeof(CatalogueEntry) * (geo_count + gem_count));
  if (!merged) {
    catalogue_list_free(geo, geo_count);
    catalogue_list_free(gem, gem_count);
    return;
  }
  catalogue = static_cast<CatalogueEntry*>(merged);
  std::memcpy(catalogue + geo_count, gem, sizeof(CatalogueEntry) * gem_count);
  mem_free(gem);  // its paths now belong to the catalogue
  catalogue_count = geo_count + gem_count;

  open_menu = static_cast<MenuItem*>(mem_calloc(catalogue_count + 1, sizeof(MenuItem)));
  if (!open_menu) {
    catalogue_free();
    return;
  }
  open_menu[0].value = catalogue_count;
  open_item->submenu = open_menu;
  std::qsort(catalogue, catalogue_count, sizeof(CatalogueEntry), compare_entries);
  char* first = catalogue[0].name;
  if (first[0] != '\0') {
    for (size_t i = std::strlen(first); i < CATALOGUE_NAME_WIDTH; ++i) first[i] = ' ';
    first[CATALOGUE_NAME_WIDTH] = '\0';
  }
  for (int32_t i = 1; i <= catalogue_count; ++i) {
    open_menu[i].text = catalogue[i - 1].name;
    open_menu[i].value = MENU_ITEM_PLAIN_TEXT;  // a file named "-X.GEO" is no separator
  }
}

void catalogue_free() {
  catalogue_list_free(catalogue, catalogue_count);
  catalogue = nullptr;
  catalogue_count = 0;
  mem_free(open_menu);
  open_menu = nullptr;
}

void open_catalogue_entry(int32_t s) {
  if (s < 0 || s >= catalogue_count) return;
  char name[sizeof catalogue[0].name];
  std::snprintf(name, sizeof name, "%s", catalogue[s].name);
  size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == ' ') name[--length] = '\0';
  load_object_as(catalogue[s].path, is_geo_path(name));
}
