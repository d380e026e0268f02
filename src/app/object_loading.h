#pragma once
// Loading an object into the viewer: the loader by file type, the palette of the type
// and the interface colours, the messages, attachment and the view placement.

#include <cstdint>

// 0 loaded; -1 empty path; 1 the file was not loaded; 2 loaded but the render context had
// no room for it. For a GEO or GEM file the previous object is gone in every case but -1; a
// model of another format (a path not ending in .GEO or .GEM, in any letter case) is imported,
// and one that cannot be read leaves the previous object in place. In the window a model is
// imported in the background: the result is 0 once it has started (loading_step shows it when
// it is there); runs on the virtual clock (headless, and the page's ?video=headless) wait for
// it, so that their frames stay the same. A load of any kind gives up an import under way.
int load_object(const char* path);
// As load_object, with the loader of a GEO or GEM file chosen by the caller: the GEO loader
// when geo, else the GEM loader. The catalogue opens a listed file by its name on disk
// ("geo/a.geo") with the loader of the upper-case name it shows ("A.GEO"). Models of other
// formats are imported whatever geo says.
int load_object_as(const char* path, bool geo);

// The import under way, a frame's worth: shows the model once it is there, or its message box
// (the previous object stays), and keeps the status line saying what is read and for how long.
void loading_step();
// Whether a model is being imported.
bool loading_active();
// Gives up the import under way (its reader is killed) and says so on the status line; false
// when there is none.
bool loading_cancel();
// The object shown when the import under way fails and nothing is on the screen (the start
// object's stand-in); null for none.
void loading_fall_back_to(const char* path);
// The window title's subject once the model being imported is shown; false (nothing kept)
// when none is being imported.
bool loading_title_when_shown(const char* subject);
// Gives up the import under way and waits for the threads of those given up (before the end).
void loading_end();
