#pragma once
// The object catalogue: every non-empty ".GEO" file of "geo" and ".GEM" file of "gem" of
// each data folder (the current folder first), sorted by the 8.3 name each is shown
// under, then the files named on the command line or dropped on the window; and the
// "Open" sub-menu built from it.

#include <cstdint>

struct MenuItem;

struct CatalogueEntry {
  char name[14];  // the upper-case 8.3 name or alias it is shown under, NUL-terminated
  int32_t size;   // file length in bytes, above 0
  char* path;     // the file it was listed from: its folder and its name on disk (owned)
  bool own_path;  // named on the command line or dropped: opened by its own path, not by DOS rules
};

extern CatalogueEntry* catalogue;
extern int32_t catalogue_count;
extern int32_t catalogue_current;  // the entry opened last (or the start object's), or -1
extern MenuItem* open_menu;        // catalogue_count + 1 items; item 0 is the header

// Lists the non-empty regular files of dir matching a DOS pattern such as "*.geo" with
// their lengths, each under its own 8.3 name or alias (as DOS named them in a folder).
// 0; -2 cannot list; -3 no memory for the list; -4 no memory to grow; -5 none found.
int scan_directory(const char* dir, const char* pattern, CatalogueEntry** out_list,
                   int32_t* out_count);
// Releases a list that scan_directory handed out, with the paths of its entries.
void catalogue_list_free(CatalogueEntry* list, int32_t count);
// True when a DOS pattern ("*.geo", "A?.GEM") matches a name, letter case ignored.
bool dos_name_matches(const char* pattern, const char* name);
// True when a name is a DOS 8.3 file name (1-8 characters, optional extension of 1-3).
bool is_dos_83_name(const char* name);
// The 8.3 alias DOS made for a long name, with numeric tail 1 to 999999, into out (13
// bytes): "TEAPOTMODEL.GEO", 1 gives "TEAPOT~1.GEO". Upper case; a plus, comma, semicolon,
// equals sign or bracket becomes '_'; spaces, extra dots and what an 8.3 name cannot hold
// are dropped; the base is cut so that base and tail make 8; the extension is the first
// three characters of the last one. False when nothing of the base is left.
bool dos_alias(const char* name, int tail, char* out);
// Builds the catalogue and the Open menu and hangs it under the root menu's item 0; stops
// the program when no data folder's "geo" (or none's "gem") holds an object. A file whose
// name an earlier data folder's file has (letter case ignored) is left out: it is the one
// a search of the data folders finds.
void build_catalogue(MenuItem* open_item);
// The entry listed from the very file path names (whatever its name there), or -1.
int catalogue_find_file(const char* path);
// Lists a model file of any type (named on the command line, dropped on the window) at the
// end of the Open menu, under its 8.3 name or alias, and returns its entry number for
// open_catalogue_entry; a file already listed is not listed again (its number is
// returned). -1 when it is not a non-empty regular file, or no 8.3 name can be made of its
// name; -2 when there is no memory (the menu stays as it was).
int catalogue_add_file(const char* path);
// Shows the message box for a file catalogue_add_file refused with result (-1 or -2),
// saying why: missing, a folder, empty, no name to show, no memory. Nothing else changes.
void catalogue_report_refusal(const char* path, int result);
// Releases the catalogue and the Open menu (each if present).
void catalogue_free();
// The Open command: loads catalogue entry s from the file it was listed from, with the
// loader its shown name's extension calls for, and names it in the window title (and on the
// status line, when its file is named otherwise than the entry). Returns load_object's
// result, or -1 for an entry number outside the catalogue (nothing happens then).
int open_catalogue_entry(int32_t s);
// Opens the entry after (direction > 0) or before the current one, round from the last to
// the first; the first (or the last) when none is current. -1 when the catalogue is empty.
int open_catalogue_neighbour(int direction);
