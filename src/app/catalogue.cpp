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

// By shown name; two files whose names differ only in case show the same name, and their
// paths keep the order the same from run to run.
int compare_entries(const void* a, const void* b) {
  const auto* x = static_cast<const CatalogueEntry*>(a);
  const auto* y = static_cast<const CatalogueEntry*>(b);
  const int by_name = std::strcmp(x->name, y->name);
  return by_name != 0 ? by_name : std::strcmp(x->path, y->path);
}

}  // namespace

bool dos_name_matches(const char* pattern, const char* name) {
  char pattern_base[64], pattern_ext[64], name_base[64], name_ext[64];
  split_name(pattern, pattern_base, pattern_ext, sizeof pattern_base);
  split_name(name, name_base, name_ext, sizeof name_base);
  return part_matches(pattern_base, name_base) && part_matches(pattern_ext, name_ext);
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
    if (!is_dos_83_name(name)) {
      std::printf("zolt: \"%s\\%s\" is not an 8.3 file name; it is left out of the catalogue\n",
                  dir, name);
      continue;
    }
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
