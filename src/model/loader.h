#pragma once
// Results and messages shared by the GEO and GEM object loaders.

#include <cstdint>

constexpr int LOAD_OK = 0;
constexpr int LOAD_CANNOT_OPEN = -1;
constexpr int LOAD_BAD_MAGIC = -2;
constexpr int LOAD_NO_MEMORY = -3;
constexpr int LOAD_TOO_MANY_VERTICES = -4;
// The file is damaged or not an object file: a negative count, a vertex index outside the
// object, a coordinate that is not a number, fewer tokens than the counts declare.
constexpr int LOAD_MALFORMED = -5;

// Messages for the message box, by result ("%s" is the path; the first also takes the
// system's error number, the last the text of load_error_detail()).
constexpr const char* LOAD_CANNOT_OPEN_MESSAGE = "Cannot open \"%s\".\nDOS ERROR #%ld.";
constexpr const char* LOAD_BAD_MAGIC_MESSAGE = "\"%s\" is not a GEO file type !!";
constexpr const char* LOAD_NO_MEMORY_MESSAGE = "Sorry, no memory to open \"%s\"";
constexpr const char* LOAD_TOO_MANY_VERTICES_MESSAGE = "Too many vertex per polygon to read !!!";
constexpr const char* LOAD_MALFORMED_MESSAGE = "\"%s\" is damaged: %s";

// The viewer's choice of reader: a path whose last four characters are ".GEO" exactly (letter
// case matters) is a GEO file; every other path is read as GEM.
bool is_geo_path(const char* path);
// The message format of a loader result, or null for LOAD_OK and unknown results.
const char* load_message(int result);
// What was wrong with the file the last load refused with LOAD_MALFORMED ("" otherwise).
const char* load_error_detail();
