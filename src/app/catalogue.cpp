// The object catalogue and the Open sub-menu.
#include "app/catalogue.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/object_loading.h"
#include "desktop/data_path.h"
#include "model/loader.h"
#include "platform/display.h"
#include "platform/dos_file.h"
#include "platform/mem.h"
#include "ui/menu.h"
#include "ui/message_box.h"

CatalogueEntry* catalogue = nullptr;
int32_t catalogue_count = 0;
int32_t catalogue_current = -1;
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

constexpr uint32_t NAME_TICKS = 300;  // how long the status line names an opened file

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

// True when an entry of the list shows this name (the first entry's padding aside).
bool name_taken(const CatalogueEntry* list, int32_t count, const char* name) {
  const size_t length = std::strlen(name);
  for (int32_t i = 0; i < count; ++i) {
    const char* shown = list[i].name;
    if (std::strncmp(shown, name, length) == 0 &&
        std::strspn(shown + length, " ") == std::strlen(shown + length)) {
      return true;
    }
  }
  return false;
}

constexpr int MAX_ALIAS_TAIL = 999999;  // "X~999999.GEO": the base is down to one character

// An 8.3 name as it is shown: in upper case.
void upper_case_name(const char* name, char* out) {
  size_t length = 0;
  for (; name[length] && length < 12; ++length) {
    out[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[length])));
  }
  out[length] = '\0';
}

// The alias of name with the lowest tail from `tail` on that no entry of the list shows,
// into out; the tail it took, or 0 when there is none.
int free_alias(const char* name, int tail, const CatalogueEntry* list, int32_t count, char* out) {
  for (; tail <= MAX_ALIAS_TAIL; ++tail) {
    if (!dos_alias(name, tail, out)) return 0;
    if (!name_taken(list, count, out)) return tail;
  }
  return 0;
}

// The name a file is shown under beside the entries of a list: an 8.3 name as itself
// unless an entry shows that already, otherwise its alias with the lowest free tail.
// False when neither can be had.
bool shown_name_for(const char* name, const CatalogueEntry* list, int32_t count, char* out) {
  if (is_dos_83_name(name)) {
    upper_case_name(name, out);
    if (!name_taken(list, count, out)) return true;
  }
  return free_alias(name, 1, list, count, out) != 0;
}

// Gives entries [first, count) shown names that no other entry of the list has, as DOS
// gave short names within a folder (shown_name_for), deterministically: the 8.3 names
// first, then the rest, each pass in byte order of the names on disk, so that a.geo
// beside A.GEO is the one that shows as A~1.GEO. Names sharing an alias stem are taken in
// one run whose tail keeps counting, which keeps a folder of many similar long names
// quick. An entry that cannot be named is left with an empty name.
void assign_shown_names(CatalogueEntry* list, int32_t first, int32_t count) {
  CatalogueEntry* fresh = list + first;
  const int32_t fresh_count = count - first;
  for (int32_t i = 0; i < fresh_count; ++i) fresh[i].name[0] = '\0';
  std::qsort(fresh, fresh_count, sizeof(CatalogueEntry), compare_disk_names);
  for (int32_t i = 0; i < fresh_count; ++i) {
    const char* name = disk_name(fresh[i].path);
    char shown[13];
    if (!is_dos_83_name(name)) continue;
    upper_case_name(name, shown);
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
    tail = free_alias(name, tail, list, count, shown);
    if (tail == 0) {
      tail = MAX_ALIAS_TAIL + 1;  // the rest of this stem finds none either
      continue;
    }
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

// dir, a separator and name in a new block, or null when there is no memory for it. The
// current folder's objects keep the DOS form "geo\\NAME"; a data folder's path uses '/'.
char* join_path(const char* dir, const char* name) {
  const size_t size = std::strlen(dir) + 1 + std::strlen(name) + 1;
  auto* path = static_cast<char*>(mem_alloc(size));
  if (path) std::snprintf(path, size, "%s%c%s", dir, std::strchr(dir, '/') ? '/' : '\\', name);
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
bool list_append(CatalogueEntry*& list, int32_t& count, int32_t& capacity, int32_t size,
                 char* path) {
  if (count == capacity) {
    void* grown = mem_realloc(list, sizeof(CatalogueEntry) * (capacity + LIST_CHUNK));
    if (!grown) return false;
    list = static_cast<CatalogueEntry*>(grown);
    capacity += LIST_CHUNK;
  }
  CatalogueEntry& entry = list[count++];
  std::memset(entry.name, 0, sizeof entry.name);
  entry.size = size;
  entry.path = path;
  entry.own_path = false;
  return true;
}

// True when one of the first n entries was listed from a file of this name, letter case
// ignored: an earlier data folder's file is the one a search for the name finds.
bool listed_earlier(const CatalogueEntry* list, int32_t n, const char* name) {
  for (int32_t i = 0; i < n; ++i) {
    if (strcasecmp(disk_name(list[i].path), name) == 0) return true;
  }
  return false;
}

// Appends the non-empty regular files of an open listing of dir that match pattern, each
// under a name no other entry of the list shows. The first `earlier` entries came from
// earlier data folders; a file of the same name as one of theirs is left out. False when
// the list cannot grow (the entries appended so far stay in it).
bool append_listing(DosDirectory* listing, const char* dir, const char* pattern,
                    CatalogueEntry*& list, int32_t& count, int32_t& capacity, int32_t earlier) {
  const int32_t first = count;
  while (const char* name = dos_read_directory(listing)) {
    if (!dos_name_matches(pattern, name)) continue;
    const char* on_disk = dos_directory_disk_name(listing);
    // A '\\' in a name on disk would read as a folder separator: no path names that file.
    if (std::strchr(on_disk, '\\') || listed_earlier(list, earlier, on_disk)) continue;
    char* path = join_path(dir, on_disk);
    const int32_t size = path ? file_length(path) : 0;
    if (path && size <= 0) {
      mem_free(path);
      continue;
    }
    if (!path || !list_append(list, count, capacity, size, path)) {
      mem_free(path);
      return false;
    }
  }
  assign_shown_names(list, first, count);
  drop_unnamed(list, first, count);
  return true;
}

// Lists sub ("geo" or "gem") of every data folder into a new list. 0 with at least one
// entry; -1 when no folder holds an object, or there is no memory (no list then).
int list_objects(const DataPath& folders, const char* sub, const char* pattern,
                 CatalogueEntry*& list, int32_t& count) {
  list = nullptr;
  count = 0;
  int32_t capacity = 0;
  bool ok = true;
  for (int i = 0; i < folders.count && ok; ++i) {
    char dir[DATA_PATH_BYTES + 8];
    std::snprintf(dir, sizeof dir, "%s%s%s", i == 0 ? "" : folders.folders[i], i == 0 ? "" : "/",
                  sub);
    DosDirectory* listing = dos_open_directory(dir);
    if (!listing) continue;
    if (!list) {
      list = static_cast<CatalogueEntry*>(mem_alloc(sizeof(CatalogueEntry) * LIST_CHUNK));
      capacity = LIST_CHUNK;
    }
    ok = list && append_listing(listing, dir, pattern, list, count, capacity, count);
    dos_close_directory(listing);
  }
  if (ok && count > 0) return 0;
  catalogue_list_free(list, count);
  list = nullptr;
  count = 0;
  return -1;
}

// By shown name, which no two entries share.
int compare_entries(const void* a, const void* b) {
  return std::strcmp(static_cast<const CatalogueEntry*>(a)->name,
                     static_cast<const CatalogueEntry*>(b)->name);
}

MenuItem* open_item_hung = nullptr;  // the root item the Open menu hangs under

// Fills a table of catalogue_count + 1 zeroed items from the catalogue and hangs it under
// the Open item: a header with the count, then one item per entry. The first name is
// padded with blanks to 12 characters (a pop-up is as wide as its first text).
void fill_open_menu(MenuItem* menu) {
  menu[0].value = catalogue_count;
  if (open_item_hung) open_item_hung->submenu = menu;
  char* first = catalogue[0].name;
  for (size_t i = std::strlen(first); i < CATALOGUE_NAME_WIDTH; ++i) first[i] = ' ';
  first[CATALOGUE_NAME_WIDTH] = '\0';
  for (int32_t i = 1; i <= catalogue_count; ++i) {
    menu[i].text = catalogue[i - 1].name;
    menu[i].value = MENU_ITEM_PLAIN_TEXT;  // a file named "-X.GEO" is no separator
  }
}

// The window title names an entry that loaded by the name it is listed under and, when its
// file is named otherwise, by that name too, which the status line shows as well: look-alike
// aliases can be told apart ("TEAPOT~1.OBJ (teapot model.obj)").
void name_opened_entry(const char* shown, const char* path) {
  const char* file = disk_name(path);
  char title[STATUS_TEXT_BYTES];
  if (std::strcmp(shown, file) == 0) {
    std::snprintf(title, sizeof title, "%s", shown);
  } else {
    std::snprintf(title, sizeof title, "%s (%s)", shown, file);
    if (status_text[0] == '\0') show_status_format(NAME_TICKS, "%s: %s", shown, file);
  }
  // A model read in the background takes the title when it is shown.
  if (!loading_title_when_shown(title)) display_set_title_subject(title);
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
  const bool ok = append_listing(listing, dir, pattern, list, count, capacity, 0);
  dos_close_directory(listing);
  if (!ok) {
    catalogue_list_free(list, count);
    return -4;
  }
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
  open_item_hung = open_item;
  DataPath folders;
  data_path_folders(folders);
  CatalogueEntry* geo = nullptr;
  CatalogueEntry* gem = nullptr;
  int32_t geo_count = 0, gem_count = 0;
  if (list_objects(folders, "geo", "*.geo", geo, geo_count) != 0) {
    fatal_exit("ERROR CANNOT FIND .GEO OBJECTS INTO \"GEO\" DIRECTORY !!");
  }
  if (list_objects(folders, "gem", "*.gem", gem, gem_count) != 0) {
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
  std::qsort(catalogue, catalogue_count, sizeof(CatalogueEntry), compare_entries);
  fill_open_menu(open_menu);
}

namespace {

// The entry listed from the file `info` describes, or -1.
int find_listed(const struct stat& info) {
  for (int32_t i = 0; i < catalogue_count; ++i) {
    struct stat listed;
    const int found = catalogue[i].own_path ? stat(catalogue[i].path, &listed)
                                            : dos_stat(catalogue[i].path, &listed);
    if (found == 0 && listed.st_dev == info.st_dev && listed.st_ino == info.st_ino) {
      return i;
    }
  }
  return -1;
}

}  // namespace

int catalogue_find_file(const char* path) {
  struct stat info;
  return dos_stat(path, &info) == 0 ? find_listed(info) : -1;
}

int catalogue_add_file(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return -1;
  const int listed = find_listed(info);
  if (listed >= 0) return listed;
  char name[13];
  if (!shown_name_for(disk_name(path), catalogue, catalogue_count, name)) return -1;

  // The entry remembers the full path, so it opens the same file from any folder.
  char full[PATH_MAX];
  if (!realpath(path, full)) std::snprintf(full, sizeof full, "%s", path);
  // The new menu first: until the catalogue has grown, the old menu still points into it.
  const int32_t n = catalogue_count;
  auto* menu = static_cast<MenuItem*>(mem_calloc(n + 2, sizeof(MenuItem)));
  auto* own_path = static_cast<char*>(mem_alloc(std::strlen(full) + 1));
  void* grown =
      menu && own_path ? mem_realloc(catalogue, sizeof(CatalogueEntry) * (n + 1)) : nullptr;
  if (!grown) {
    mem_free(menu);
    mem_free(own_path);
    return -2;
  }
  catalogue = static_cast<CatalogueEntry*>(grown);
  CatalogueEntry& entry = catalogue[n];
  std::memset(entry.name, 0, sizeof entry.name);
  std::memcpy(entry.name, name, sizeof name);
  entry.size = info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
  std::memcpy(own_path, full, std::strlen(full) + 1);
  entry.path = own_path;
  entry.own_path = true;
  catalogue_count = n + 1;
  fill_open_menu(menu);
  // A level of the menu that shows the Open pop-up now reads the new table; its items keep
  // their places, so what it shows still matches.
  for (MenuContext* level = &main_menu; level; level = level->child) {
    if (open_menu && level->items == open_menu + 1) level->items = menu + 1;
  }
  mem_free(open_menu);
  open_menu = menu;
  return n;
}

void catalogue_report_refusal(const char* path, int result) {
  struct stat info;
  if (result == -2) {
    message_box(STOP_TITLE, LOAD_NO_MEMORY_MESSAGE, path);
  } else if (stat(path, &info) != 0) {
    message_box(STOP_TITLE, LOAD_CANNOT_OPEN_MESSAGE, path, static_cast<long>(errno));
  } else if (S_ISDIR(info.st_mode)) {
    message_box(STOP_TITLE, "\"%s\" is a folder,\nnot an object file.", path);
  } else if (!S_ISREG(info.st_mode)) {
    message_box(STOP_TITLE, "\"%s\" is not a file.", path);
  } else if (info.st_size <= 0) {
    message_box(STOP_TITLE, "\"%s\" is empty.", path);
  } else {
    message_box(STOP_TITLE, "\"%s\" has no name\nthe Open menu can show.", path);
  }
}

void catalogue_free() {
  if (open_item_hung && open_item_hung->submenu == open_menu) open_item_hung->submenu = nullptr;
  catalogue_list_free(catalogue, catalogue_count);
  catalogue = nullptr;
  catalogue_count = 0;
  catalogue_current = -1;
  mem_free(open_menu);
  open_menu = nullptr;
}

int open_catalogue_entry(int32_t s) {
  if (s < 0 || s >= catalogue_count) return -1;
  char name[sizeof catalogue[0].name];
  std::snprintf(name, sizeof name, "%s", catalogue[s].name);
  size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == ' ') name[--length] = '\0';
  catalogue_current = s;
  load_use_own_paths(catalogue[s].own_path);
  const int result = load_object_as(catalogue[s].path, is_geo_path(name));
  load_use_own_paths(false);
  if (result == 0) name_opened_entry(name, catalogue[s].path);
  return result;
}

int open_catalogue_neighbour(int direction) {
  if (catalogue_count == 0) return -1;
  int32_t next;
  if (catalogue_current < 0)
    next = direction > 0 ? 0 : catalogue_count - 1;
  else
    next = (catalogue_current + (direction > 0 ? 1 : catalogue_count - 1)) % catalogue_count;
  return open_catalogue_entry(next);
}
