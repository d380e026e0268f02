#pragma once
// The steps both object loaders share: opening, the temporary double-precision vertex
// array, reading and checking the vertices, geometry preparation and the clean-up that
// leaves no partial object behind. Internal to the loaders.

#include <cstdint>
#include <cstdio>

#include "model/geometry.h"
#include "model/object.h"
#include "model/token.h"

// Largest coordinate of a prepared object (after the enlargement of small objects); a file
// whose vertices reach further is refused. The renderer holds view-space positions in 32
// bits. In See Object the camera stands at most 199 x speed_unit + 128 in front of the
// object, speed_unit being a 200th of the three sizes (each at most twice the largest
// coordinate L): at most 5.97 L + 128. The turned object reaches sqrt(3) L beyond that, so
// 7.71 L + 129 must stay below 2^31: L up to 2.78e8, rounded down here. (The three sizes and
// the speed unit then stay within 32 bits too.) Every finite value below it is read as it is.
constexpr double LOAD_COORDINATE_LIMIT = 250000000.0;

struct LoadJob {
  Object3D* object;
  FILE* file;
  TokenStream tokens;
  Vec3d* points;  // the temporary array, one triple per vertex
};

// Opens path through the resource layer and resets the object; LOAD_OK or LOAD_CANNOT_OPEN
// (the object untouched).
int load_begin(LoadJob& job, Object3D& object, const char* path);
// Refuses the file (LOAD_MALFORMED, with detail) when the bytes left cannot hold `tokens`
// more tokens: every token takes a byte and a separator.
int load_expect_tokens(LoadJob& job, int64_t tokens);
// Reserves the vertex arrays, then the temporary array; LOAD_OK or LOAD_NO_MEMORY.
int load_reserve_vertices(LoadJob& job, uint16_t count);
// The temporary array for the reserved vertices; LOAD_OK or LOAD_NO_MEMORY.
int load_reserve_points(LoadJob& job);
// Reads the vertices (scaled as read) and checks that the prepared object fits the renderer.
int load_read_vertices(LoadJob& job);
// Reads one integer token that must be there; false at the end of the stream.
bool load_read_int(LoadJob& job, int32_t* value);
// Splits, normals and bounds; releases the temporary array, closes; returns the split count.
int32_t load_finish(LoadJob& job, bool insert);
// Releases everything, leaves the object empty and returns result.
int load_fail(LoadJob& job, int result);
// load_fail with LOAD_MALFORMED, remembering what was wrong for load_error_detail().
int load_malformed(LoadJob& job, const char* detail);

// Details of LOAD_MALFORMED, short enough for the message box line with an 8.3 path.
constexpr const char* DETAIL_NEGATIVE_COUNT = "negative count";
constexpr const char* DETAIL_TOO_SHORT = "file too short";
constexpr const char* DETAIL_BAD_COORDINATE = "bad coordinate";
constexpr const char* DETAIL_OUT_OF_RANGE = "out of range";
constexpr const char* DETAIL_BAD_INDEX = "bad index";
constexpr const char* DETAIL_TOO_MANY_POLYGONS = "too many polygons";
constexpr const char* DETAIL_UNREADABLE = "garbled polygons";
