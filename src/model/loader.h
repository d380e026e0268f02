#pragma once
// Results and messages shared by the GEO and GEM object loaders and the model import, and the
// last steps of the loading path they all take.

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"
#include "model/object.h"

constexpr int LOAD_OK = 0;
constexpr int LOAD_CANNOT_OPEN = -1;
constexpr int LOAD_BAD_MAGIC = -2;
constexpr int LOAD_NO_MEMORY = -3;
constexpr int LOAD_TOO_MANY_VERTICES = -4;
// The file is damaged or not an object file: a negative count, a vertex index outside the
// object, a coordinate that is not a number, fewer tokens than the counts declare.
constexpr int LOAD_MALFORMED = -5;
// A model file of another format that the import module cannot read (load_error_detail()
// says why).
constexpr int LOAD_UNREADABLE = -6;

// Messages for the message box, by result ("%s" is the path; the first also takes the
// system's error number, the last the text of load_error_detail()).
constexpr const char* LOAD_CANNOT_OPEN_MESSAGE = "Cannot open \"%s\".\nDOS ERROR #%ld.";
constexpr const char* LOAD_BAD_MAGIC_MESSAGE = "\"%s\" is not a GEO file type !!";
constexpr const char* LOAD_NO_MEMORY_MESSAGE = "Sorry, no memory to open \"%s\"";
constexpr const char* LOAD_TOO_MANY_VERTICES_MESSAGE = "Too many vertex per polygon to read !!!";
constexpr const char* LOAD_MALFORMED_MESSAGE = "\"%s\" is damaged: %s";
constexpr const char* LOAD_UNREADABLE_MESSAGE = "Cannot read \"%s\": %s";

// How the loaders find the file a path names. By default by its DOS-style name ('\' and '/'
// separate folders, letter case found as on DOS): the run folder's own files and the default
// object. With own paths, by the path as the system names it: a file named on the command
// line or dropped on the window, where '\' is a character of a name. For this thread.
void load_use_own_paths(bool own);

// The last steps of every loader on a filled object: every reserved vertex and polygon in
// use, bad polygons split (each remainder right after its polygon, or at the end), normals,
// positions and bounds. Returns the number of splits.
int32_t load_prepare(Object3D& object, Vec3d* points, bool insert);

// The object files of the DOS program: a path that ends in ".GEO" or ".GEM" in any letter case.
// Every other path is a model for the import module.
bool is_object_file_path(const char* path);
// The viewer's choice of reader among object files: a path whose last four characters are
// ".GEO" exactly (letter case matters) is a GEO file; every other one is read as GEM.
bool is_geo_path(const char* path);
// The message format of a loader result, or null for LOAD_OK and unknown results.
const char* load_message(int result);
// What was wrong with the file the last load refused with LOAD_MALFORMED or LOAD_UNREADABLE
// ("" otherwise).
const char* load_error_detail();
// The longest detail kept, terminator included: a message box line's worth.
constexpr size_t LOAD_DETAIL_BYTES = 48;
// Keeps a copy of detail for load_error_detail() (of this thread); a longer one is cut after
// a whole word and ends in "...".
void load_set_error_detail(const char* detail);
// The message of a failed load as one line of text, for the tools: the message box text with
// its placeholders filled (open_error is the system's error number of a failed open).
void load_describe_failure(char* out, size_t size, int result, const char* path, int open_error);
