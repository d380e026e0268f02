// GEO and GEM loaders: the formats, the results, damaged files, memory failures and
// archive members.

#include "model/loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/archive.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/object.h"
#include "platform/mem.h"

namespace {

// Binary mode keeps the bytes as given; write_archive also writes through here, and newline
// translation would shift the offsets it stores. ASSERT_NE leaves only this function, so a caller
// goes on after a failed open.
void write_file(const std::string& name, const std::string& text) {
  FILE* file = fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// Loads text as a GEO file when the name ends in .GEO, else as a GEM file.
int load_text(const std::string& name, const std::string& text, Object3D& object,
              int32_t* splits = nullptr) {
  write_file(name, text);
  // The length is tested first: for a name shorter than 4, size() - 4 would wrap and compare would
  // throw.
  bool geo = name.size() > 4 && name.compare(name.size() - 4, 4, ".GEO") == 0;
  return geo ? load_geo(object, name.c_str(), splits) : load_gem(object, name.c_str(), splits);
}

// The state a failed load must leave: nothing held, nothing counted.
void expect_empty(const Object3D& object) {
  // Counts have to be zero along with the arrays, or a later loop over the object would run
  // through null pointers.
  EXPECT_EQ(object.vertex_count, 0);
  EXPECT_EQ(object.vertex_capacity, 0);
  EXPECT_EQ(object.polygon_count, 0);
  EXPECT_EQ(object.polygon_capacity, 0);
  EXPECT_EQ(object.index_total, 0);
  EXPECT_EQ(object.polygons, nullptr);
  EXPECT_EQ(object.vertices, nullptr);
  EXPECT_EQ(object.vertex_normals, nullptr);
  EXPECT_EQ(object.screen_points, nullptr);
}

// The trailing space separates the last coordinate from the polygon records appended to it.
const char* TRIANGLE_VERTICES = "3 0 0 0 1 0 0 0 1 0 ";  // (0,0,0), (1,0,0), (0,1,0)
// Four coplanar vertices of a unit square in the z = 0 plane.
const char* SQUARE_VERTICES = "4 0 0 0 1 0 0 1 1 0 0 1 0 ";

std::string geo(const std::string& polygons) {
  return std::string("3DG1 ") + SQUARE_VERTICES + polygons;
}

TEST(GeoLoader, MagicMustBeExact) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"3DG2 3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", LOAD_BAD_MAGIC},
      {"3dg1 3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", LOAD_BAD_MAGIC},
      {"", LOAD_BAD_MAGIC},
      {"3DG 3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", LOAD_BAD_MAGIC},
      // The magic is read with a limit of 4: "x3" is then the vertex count, 0.
      {"3DG1x3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", LOAD_NO_MEMORY},
  };
  // In the last case the vertex count is 0, so the next token, 0, is read as the first polygon
  // record and ends the list. A file without polygons gives LOAD_NO_MEMORY, as
  // NoPolygonsMeansNoMemory also shows.
  for (const Case& c : cases) {
    Object3D object{};
    // Taken just before the load, so that equality afterwards shows the refusal gave back whatever
    // it had allocated.
    long live = mem_live_blocks();
    EXPECT_EQ(load_text("MAGIC.GEO", c.text, object), c.result) << c.text;
    expect_empty(object);
    EXPECT_EQ(mem_live_blocks(), live);
  }
}

TEST(GeoLoader, OneTriangle) {
  Object3D object{};
  // Starts at -1 so that the 0 expected below has to come from the loader.
  int32_t splits = -1;
  ASSERT_EQ(load_text("TRI.GEO", std::string("3DG1 ") + TRIANGLE_VERTICES + "3 0 1 2 5 0", object,
                      &splits),
            LOAD_OK);
  EXPECT_EQ(splits, 0);
  // ASSERT rather than EXPECT: the lines below index the arrays, which must not happen with fewer
  // entries.
  ASSERT_EQ(object.vertex_count, 3);
  ASSERT_EQ(object.polygon_count, 1);
  EXPECT_EQ(object.index_total, 3);
  const Polygon& p = object.polygons[0];
  EXPECT_EQ(p.vertex_count, 3);
  EXPECT_EQ(p.colour, 5);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(p.object, &object);
  EXPECT_EQ((std::vector<int>{p.indices[0], p.indices[1], p.indices[2]}),
            (std::vector<int>{0, 1, 2}));
  // x 100, y -100, then enlarged to an extent of 2000.
  int32_t expected[3][3] = {{0, 0, 0}, {2000, 0, 0}, {0, -2000, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(object.vertices[i][c], expected[i][c]) << i << c;
  }
  // Negating y turns the winding round: (100, 0, 0) x (0, -100, 0) points along -z, although the
  // triangle in the file runs the other way.
  EXPECT_EQ(p.normal[2], -1024);
  EXPECT_EQ(object.vertex_normals[1][2], -1024);
  EXPECT_EQ(object.rotated_normals[2][2], -1024);
  EXPECT_EQ(object.bbox_size[0], 2000);
  // The box is measured on the loaded vertices, so the y of 1 in the file is its lower edge, at
  // -2000.
  EXPECT_EQ(object.bbox_min[1], -2000);
  object_free(&object);
}

TEST(GeoLoader, ColourValues) {
  struct Case {
    int value;
    int16_t colour;
    uint16_t flags;
  } cases[] = {{5, 5, 0x00},   {37, 5, 0x30},   {16, 0, 0x40}, {53, 5, 0x70},
               {15, 15, 0x00}, {0x47, 7, 0x00}, {0, 0, 0x00}};
  // The colour is the low four bits of the value. Bit 0x10 adds flag 0x40 and bit 0x20 adds 0x30:
  // 53 is 0x35, so colour 5 with 0x70. Bit 0x40 adds nothing, which leaves 0x47 as plain colour 7.
  for (const Case& c : cases) {
    Object3D object{};
    std::string text = geo("3 0 1 2 " + std::to_string(c.value) + " 0");
    ASSERT_EQ(load_text("COLOUR.GEO", text, object), LOAD_OK) << c.value;
    EXPECT_EQ(object.polygons[0].colour, c.colour) << c.value;
    EXPECT_EQ(object.polygons[0].flags, c.flags) << c.value;
    object_free(&object);
  }
}

// Polygons as (vertex count, colour, flags), in array order.
std::vector<std::vector<int>> polygon_list(const Object3D& object) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < object.polygon_count; ++i) {
    const Polygon& p = object.polygons[i];
    out.push_back({p.vertex_count, p.colour, p.flags});
  }
  return out;
}

TEST(GeoLoader, DetailGroupsStoreParentThenDetailsInReverse) {
  using L = std::vector<std::vector<int>>;
  // A negative colour makes a record a parent: -3 2 means colour 3 with two details to follow.
  // Details get flag 0x80 and are stored last one first. In the second case the 0 ends only the
  // group, and the triangle behind it is still read. A detail's own negative colour opens no
  // group: the low bits of -3 are 0x3D, giving colour 13 and flags 0x70 | 0x80 = 0xF0. index_total
  // adds up the corners, 4 + 2 + 1 + 3 = 10 in the first case.
  struct Case {
    const char* polygons;
    L stored;
    int32_t index_total;
  } cases[] = {
      // Parent of colour 3 with details A (2 vertices, colour 1) then B (1 vertex, colour 2).
      {"4 0 1 2 3 -3 2  2 0 1 1  1 2 2  3 0 1 2 4 0",
       {{4, 3, 0}, {1, 2, 0x80}, {2, 1, 0x80}, {3, 4, 0}},
       10},
      // A group that ends early with a record of 0 vertices holds only the details read.
      {"4 0 1 2 3 -3 5  2 0 1 1  1 2 2  0  3 0 1 2 4 0",
       {{4, 3, 0}, {1, 2, 0x80}, {2, 1, 0x80}, {3, 4, 0}},
       10},
      // ... and so does one that the end of the file cuts short.
      {"4 0 1 2 3 -35 3  2 0 1 1  1 2 -3", {{4, 3, 0x30}, {1, 13, 0xF0}, {2, 1, 0x80}}, 7},
      // A parent with no details.
      {"4 0 1 2 3 -3 0 3 0 1 2 4", {{4, 3, 0}, {3, 4, 0}}, 7},
  };
  for (const Case& c : cases) {
    Object3D object{};
    ASSERT_EQ(load_text("GROUP.GEO", geo(c.polygons), object), LOAD_OK) << c.polygons;
    EXPECT_EQ(polygon_list(object), c.stored) << c.polygons;
    EXPECT_EQ(object.index_total, c.index_total) << c.polygons;
    EXPECT_TRUE(object_indices_valid(object));
    object_free(&object);
  }
}

TEST(GeoLoader, DetailIndicesAreStoredWithTheirDetail) {
  Object3D object{};
  // Both details have two corners, so only their indices can tell whether reversing the order
  // moved each list along with its record.
  ASSERT_EQ(load_text("GROUP2.GEO", geo("4 0 1 2 3 -3 2  2 0 1 1  2 2 3 2 0"), object), LOAD_OK);
  ASSERT_EQ(object.polygon_count, 3);
  EXPECT_EQ(object.polygons[1].indices[0], 2);  // B, the last detail of the file
  EXPECT_EQ(object.polygons[1].indices[1], 3);
  EXPECT_EQ(object.polygons[2].indices[0], 0);  // A, the first, drawn last
  EXPECT_EQ(object.polygons[2].indices[1], 1);
  object_free(&object);
}

TEST(Loaders, RecordsOfTenVerticesAreRefusedAnywhere) {
  // The record of ten stands first, behind plain records, inside a group as its second detail, and
  // behind a finished group, so that each place where a corner count is read has to apply the
  // limit.
  const char* cases[] = {
      "10 0 1 2 3 0 1 2 3 0 1 5 0",
      "3 0 1 2 5 3 0 1 2 5 10 0 1 2 3 0 1 2 3 0 1 5 0",
      "4 0 1 2 3 -3 2 2 0 1 1 10 0 1 2 3 0 1 2 3 0 1 5 0",
      "4 0 1 2 3 -3 2 2 0 1 1 2 0 1 1 3 0 1 2 4 10 0 1 2 3 0 1 2 3 0 1 5",
  };
  for (const char* polygons : cases) {
    Object3D object{};
    long live = mem_live_blocks();
    EXPECT_EQ(load_text("TEN.GEO", geo(polygons), object), LOAD_TOO_MANY_VERTICES) << polygons;
    expect_empty(object);
    EXPECT_EQ(mem_live_blocks(), live);
  }
  // The same limit holds for GEM: the header promises two polygons and 13 indices, and the second
  // record has ten corners. Ten entries are really there, so the file is not refused for being
  // short.
  Object3D object{};
  EXPECT_EQ(
      load_text("TEN.GEM", "4 2 13 0 0 0 1 0 0 1 1 0 0 1 0 3 1 2 3 10 1 2 3 4 1 2 3 4 1 2", object),
      LOAD_TOO_MANY_VERTICES);
  expect_empty(object);
}

TEST(GeoLoader, NoPolygonsMeansNoMemory) {
  // Nothing behind the vertices, an end record at once, and an end record with a triangle behind
  // it that is no longer read.
  const char* cases[] = {"", "0", "0 3 0 1 2 5"};
  for (const char* polygons : cases) {
    Object3D object{};
    EXPECT_EQ(load_text("NOPOLY.GEO", geo(polygons), object), LOAD_NO_MEMORY) << polygons;
    expect_empty(object);
  }
}

TEST(GeoLoader, LongTokenBreaksTheFillingPass) {
  // Counted as one index token, read as two: the polygon list no longer lines up.
  Object3D object{};
  // The filling pass takes at most 30 characters for a token, so 31 zeros come back as 30 zeros
  // and one more 0. That extra 0 is then taken for the colour, and the 5 for the corner count of
  // another polygon.
  std::string index(31, '0');
  EXPECT_EQ(load_text("LONG.GEO", geo("3 0 1 " + index + " 5 0"), object), LOAD_MALFORMED);
  EXPECT_STREQ(load_error_detail(), "garbled polygons");
  expect_empty(object);
  index.resize(30);
  ASSERT_EQ(load_text("LONG.GEO", geo("3 0 1 " + index + " 5 0"), object), LOAD_OK);
  EXPECT_EQ(object.polygons[0].indices[2], 0);
  // The text from the refusal above must be gone once a load succeeds.
  EXPECT_STREQ(load_error_detail(), "");
  object_free(&object);
}

TEST(GemLoader, TriangleIndicesAreReversedAndZeroBased) {
  Object3D gem{}, geo_object{};
  // The header gives vertices, polygons and the index total. A record is a corner count with
  // indices from 1 and no colour, so 1 2 3 is stored as 2, 1, 0, and the polygon gets colour 1.
  ASSERT_EQ(load_text("TRI.GEM", "3 1 3 0 0 0 1 0 0 0 1 0 3 1 2 3", gem), LOAD_OK);
  ASSERT_EQ(gem.polygon_count, 1);
  const Polygon& p = gem.polygons[0];
  EXPECT_EQ((std::vector<int>{p.indices[0], p.indices[1], p.indices[2]}),
            (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(p.colour, 1);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(gem.index_total, 3);
  // The same triangle written as a GEO record faces the other way.
  ASSERT_EQ(
      load_text("TRI.GEO", std::string("3DG1 ") + TRIANGLE_VERTICES + "3 0 1 2 1 0", geo_object),
      LOAD_OK);
  EXPECT_EQ(p.normal[2], 1024);
  EXPECT_EQ(geo_object.polygons[0].normal[2], -1024);
  object_free(&gem);
  object_free(&geo_object);
}

TEST(GemLoader, HeaderTotalIsKeptAndQuadRemainderGoesLast) {
  // A quad bent out of its plane, then a triangle: the remainder follows the triangle.
  Object3D object{};
  int32_t splits = 0;
  ASSERT_EQ(
      load_text("BENT.GEM", "4 2 99 0 0 0 1 0 0 1 1 1 0 1 0 4 1 2 3 4 3 1 2 3", object, &splits),
      LOAD_OK);
  EXPECT_EQ(splits, 1);
  // The records hold 4 + 3 = 7 indices, yet the 99 of the header stands: it is neither recounted
  // nor changed by the split.
  EXPECT_EQ(object.index_total, 99);
  ASSERT_EQ(object.polygon_count, 3);
  EXPECT_EQ(object.polygons[0].vertex_count, 3);
  EXPECT_EQ(object.polygons[1].vertex_count, 3);
  EXPECT_EQ(object.polygons[2].vertex_count, 3);
  EXPECT_TRUE(object_indices_valid(object));
  object_free(&object);
}

// Every damaged file is refused with LOAD_MALFORMED, says why, and leaves nothing behind.
TEST(Loaders, DamagedFilesAreRefused) {
  std::string quad = "4 0 1 2 3 5 0";
  // A complete header and four vertices that promise one polygon of four corners; the cases append
  // the record, or leave it out.
  std::string square_gem = "4 1 4 0 0 0 1 0 0 1 1 0 0 1 0 ";
  // Index 65536 would become a valid 0 in 16 bits, so an index has to be checked before it is
  // narrowed. 1e400 overflows to infinity and counts as a bad coordinate, while 1e7 is finite but
  // gives 1e9 after x 100. FAR.GEO has modest coordinates but an extent of only 0.1 after x 100:
  // enlarging by 2000 / 0.1 = 20000 would take 100000 to 2e9, so the range has to hold after
  // enlarging too. GEM indices count from 1, so with four vertices both 0 and 5 are bad.
  struct Case {
    const char* name;
    std::string text;
    const char* detail;
  } cases[] = {
      {"NEGV.GEO", "3DG1 -3 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", "negative count"},
      {"NEGN.GEO", geo("-3 0 1 2 5 0"), "negative count"},
      {"NEGM.GEO", geo("3 0 1 2 -5 -1 0"), "negative count"},
      {"NEGK.GEO", geo("3 0 1 2 -5 1 -3 0 1 2 4 0"), "negative count"},
      {"COORD.GEO", "3DG1 3 0 0 x 1 0 0 0 1 0 3 0 1 2 5 0", "bad coordinate"},
      {"NAN.GEO", "3DG1 3 0 0 nan 1 0 0 0 1 0 3 0 1 2 5 0", "bad coordinate"},
      {"INF.GEO", "3DG1 3 0 0 1e400 1 0 0 0 1 0 3 0 1 2 5 0", "bad coordinate"},
      {"HUGE.GEO", "3DG1 3 0 0 0 1e7 0 0 0 1 0 3 0 1 2 5 0", "out of range"},
      {"FAR.GEO", "3DG1 3 1000 0 0 1000.001 0 0 1000 0.001 0 3 0 1 2 5 0", "out of range"},
      {"INDEX.GEO", geo("3 0 1 4 5 0"), "bad index"},
      {"NEGIDX.GEO", geo("3 0 -1 2 5 0"), "bad index"},
      {"WRAPIDX.GEO", geo("3 0 1 65536 5 0"), "bad index"},
      {"DETIDX.GEO", geo("3 0 1 2 -5 1 2 0 7 4 0"), "bad index"},
      {"SHORTV.GEO", "3DG1 3 0 0 0 1 0 0 0 1", "file too short"},
      {"BIGV.GEO", "3DG1 60000 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", "file too short"},
      {"SHORTP.GEO", geo("3 0 1"), "file too short"},
      {"NOCOL.GEO", geo("3 0 1 2"), "file too short"},
      {"NOM.GEO", geo("3 0 1 2 -5"), "file too short"},
      {"SHORTD.GEO", geo("3 0 1 2 -5 1 2 0"), "file too short"},
      {"NEGV.GEM", "-4 1 4 0 0 0 1 0 0 1 1 0 0 1 0 4 1 2 3 4", "negative count"},
      {"NEGP.GEM", "4 -1 4 0 0 0 1 0 0 1 1 0 0 1 0 4 1 2 3 4", "negative count"},
      {"NEGN.GEM", square_gem + "-4 1 2 3 4", "negative count"},
      {"ZERO.GEM", square_gem + "4 0 1 2 3", "bad index"},
      {"OVER.GEM", square_gem + "4 1 2 3 5", "bad index"},
      {"SHORT.GEM", square_gem + "4 1 2", "file too short"},
      {"NOREC.GEM", square_gem, "file too short"},
      {"COORD.GEM", "4 1 4 0 0 0 1 0 0 1 y 0 0 1 0 4 1 2 3 4", "bad coordinate"},
      {"BIGP.GEM", "4 65535 4 0 0 0 1 0 0 1 1 0 0 1 0 4 1 2 3 4", "file too short"},
      {"BIGV.GEM", "65535 1 3 0 0 0 1 0 0 0 1 0 3 1 2 3", "file too short"},
  };
  for (const Case& c : cases) {
    Object3D object{};
    long live = mem_live_blocks();
    EXPECT_EQ(load_text(c.name, c.text, object), LOAD_MALFORMED) << c.name;
    EXPECT_STREQ(load_error_detail(), c.detail) << c.name;
    // A refusal can come after the vertices are read, so the arrays already made have to be
    // released and the counts cleared.
    expect_empty(object);
    EXPECT_EQ(mem_live_blocks(), live) << c.name;
  }
}

// Coordinates are refused only beyond what the renderer's 32-bit view space holds (2.5e8
// after x 100); every finite value below that, however near 0, is read as it is.
TEST(Loaders, EveryCoordinateTheRendererHoldsIsReadAsItIs) {
  struct Case {
    const char* x;   // the x of vertex 1 of a triangle at (0, 0, 0), (x, 0, 0), (0, x, 0)
    int result;      // LOAD_OK or LOAD_MALFORMED ("out of range")
    int32_t loaded;  // vertex 1's x when loaded
  } cases[] = {
      {"2000000", LOAD_OK, 200000000},   {"2500000", LOAD_OK, 250000000},
      {"-2500000", LOAD_OK, -250000000}, {"2500001", LOAD_MALFORMED, 0},
      {"0x1p-110", LOAD_OK, 2000},  // 7.7e-32 after x 100: enlarged to 2000, not lost
      {"0x1p-330", LOAD_OK, 2000},  // 4.5e-100: its products still far from underflow
  };
  // The limit itself is allowed: 2500000 x 100 is exactly 2.5e8, and 2500001 gives 250000100,
  // which is too much. The large extents are above 2000 and stay as they are.
  for (const Case& c : cases) {
    Object3D object{};
    const std::string text =
        std::string("3DG1 3 0 0 0 ") + c.x + " 0 0 0 " + c.x + " 0 3 0 1 2 5 0";
    ASSERT_EQ(load_text("RANGE.GEO", text, object), c.result) << c.x;
    if (c.result != LOAD_OK) {
      EXPECT_STREQ(load_error_detail(), "out of range") << c.x;
      // A refused load holds nothing, so there is nothing to free before the next case.
      continue;
    }
    EXPECT_EQ(object.vertices[1][0], c.loaded) << c.x;
    EXPECT_EQ(object.vertices[2][1], -c.loaded) << c.x;
    // In the smallest case the edges are about 4.6e-98 after x 100 and their cross product about
    // 2e-195. Squaring that would give 0 in a double, so a normal of full length depends on never
    // taking its length that way at this size.
    EXPECT_EQ(object.polygons[0].normal[2], -1024) << c.x;
    object_free(&object);
  }
}

TEST(Loaders, CountsTheFileCannotHoldReserveNothing) {
  struct Case {
    const char* name;
    const char* text;
    long allocations;  // requests made before the refusal
  } cases[] = {
      {"BIGV.GEO", "3DG1 60000 0 0 0 1 0 0 0 1 0 3 0 1 2 5 0", 0},
      {"BIGV.GEM", "65535 1 3 0 0 0 1 0 0 0 1 0 3 1 2 3", 0},
      {"BIGP.GEM", "4 65535 4 0 0 0 1 0 0 1 1 0 0 1 0 4 1 2 3 4", 6},  // the four vertices only
  };
  // Each of 60000 vertices needs three coordinates, far more than these few dozen bytes can hold,
  // so the count is refused before anything is reserved for it. BIGP.GEM gets past its vertices,
  // which cost six arrays, and is stopped at the polygon count.
  for (const Case& c : cases) {
    Object3D object{};
    long before = mem_allocation_count();
    EXPECT_EQ(load_text(c.name, c.text, object), LOAD_MALFORMED) << c.name;
    EXPECT_EQ(mem_allocation_count() - before, c.allocations) << c.name;
  }
}

TEST(Loaders, EveryAllocationFailureGivesNoMemory) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"MEM.GEO", geo("4 0 1 2 3 -3 1 2 0 1 1 3 0 1 2 4 0")},
      {"MEM.GEM", "4 2 7 0 0 0 1 0 0 1 1 0 0 1 0 4 1 2 3 4 3 1 2 3"},
  };
  for (const Case& c : cases) {
    Object3D object{};
    // A clean load counts the requests, which gives the range for the loop below. All polygons
    // here are flat and convex, so no request is for a split, the one kind whose failure a load
    // survives.
    long before = mem_allocation_count();
    ASSERT_EQ(load_text(c.name, c.text, object), LOAD_OK);
    long needed = mem_allocation_count() - before;
    object_free(&object);
    EXPECT_GE(needed, 8) << c.name;  // six vertex arrays, the temporary array, the polygons
    for (long n = 1; n <= needed; ++n) {
      long live = mem_live_blocks();
      // Fails the n-th request from here on, so each round stops the load one step later, with
      // more already allocated that has to be given back.
      mem_fail_at(n);
      EXPECT_EQ(load_text(c.name, c.text, object), LOAD_NO_MEMORY) << c.name << " allocation " << n;
      mem_fail_at(0);
      expect_empty(object);
      EXPECT_EQ(mem_live_blocks(), live) << c.name << " allocation " << n;
    }
  }
}

TEST(Loaders, SplitThatCannotGrowThePolygonsStillLoads) {
  // The remainder of the split is dropped; the load succeeds and holds nothing extra.
  std::string text = "3DG1 4 0 0 0 1 0 0 1 1 1 0 1 0 4 0 1 2 3 5 0";
  Object3D object{};
  long before = mem_allocation_count();
  ASSERT_EQ(load_text("SPLITMEM.GEO", text, object), LOAD_OK);
  long needed = mem_allocation_count() - before;
  object_free(&object);
  long live = mem_live_blocks();
  // Growing the polygon array for the remainder is the last request of the load, so failing number
  // needed hits just that one.
  mem_fail_at(needed);
  int32_t splits = 0;
  EXPECT_EQ(load_text("SPLITMEM.GEO", text, object, &splits), LOAD_OK);
  mem_fail_at(0);
  // The cut is counted although its remainder had no room; the one polygon left is the corner
  // triangle.
  EXPECT_EQ(splits, 1);
  EXPECT_EQ(object.polygon_count, 1);
  object_free(&object);
  EXPECT_EQ(mem_live_blocks(), live);
}

// Writes an archive of the given members, stored back to back after the directory.
void write_archive(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& members) {
  // The directory area starts as zeros, so unused entries and the ends of short names need no
  // further writing. Nothing checks the number of members: their entries have to fit below
  // ARCHIVE_DATA_START.
  std::string bytes(ARCHIVE_DATA_START, '\0');
  int32_t count = static_cast<int32_t>(members.size());
  std::memcpy(&bytes[0], &count, 4);
  int32_t offset = ARCHIVE_DATA_START;
  for (size_t i = 0; i < members.size(); ++i) {
    char* entry = &bytes[4 + i * ARCHIVE_ENTRY_BYTES];
    // Thirteen bytes hold a name of 8 + 1 + 3 characters and its terminator; a longer name would
    // be cut without one.
    std::strncpy(entry, members[i].first.c_str(), 13);
    int32_t size = static_cast<int32_t>(members[i].second.size());
    // Copied as bytes because the field is not aligned: in the first entry it lies at 4 + 14 = 18.
    // Offsets count from the start of the archive, not from the data area.
    std::memcpy(entry + 14, &offset, 4);
    std::memcpy(entry + 18, &size, 4);
    offset += size;
  }
  // The data goes in directory order, which is what makes the running offsets true. Appending can
  // move the string's buffer, so it waits until no entry pointer is in use.
  for (const auto& member : members) bytes += member.second;
  write_file(path, bytes);
}

bool same_object(const Object3D& a, const Object3D& b) {
  // The counts come first, since the comparisons below use those of a for both objects and would
  // otherwise read past the shorter one.
  if (a.vertex_count != b.vertex_count || a.polygon_count != b.polygon_count) return false;
  if (std::memcmp(a.vertices, b.vertices, sizeof(*a.vertices) * a.vertex_count) != 0) return false;
  if (std::memcmp(a.vertex_normals, b.vertex_normals, sizeof(*a.vertex_normals) * a.vertex_count) !=
      0)
    return false;
  for (int i = 0; i < a.polygon_count; ++i) {
    const Polygon &p = a.polygons[i], &q = b.polygons[i];
    if (p.vertex_count != q.vertex_count || p.colour != q.colour || p.flags != q.flags)
      return false;
    // Takes in all index slots, so the ones beyond vertex_count have to match as well. The back
    // pointers are left out, as each names its own object.
    if (std::memcmp(p.indices, q.indices, sizeof p.indices) != 0) return false;
    if (std::memcmp(p.normal, q.normal, sizeof p.normal) != 0) return false;
  }
  return true;
}

TEST(Loaders, ArchiveMemberLoadsLikeTheLooseFile) {
  // Neither file ends with a record of 0 vertices: the member must end where its bytes do,
  // although the archive goes on with the bytes of the next member.
  std::string geo_text = geo("4 0 1 2 3 -3 1 2 0 1 1 3 0 1 2 4");
  std::string gem_text = "4 2 7 0 0 0 1 0 0 1 1 0 0 1 0 4 1 2 3 4 3 1 2 3";
  write_archive("members.qav",
                {{"ARCH.GEO", geo_text}, {"ARCH.GEM", gem_text}, {"JUNK.DAT", " 3 0 1 2 9 7 7 7"}});
  struct Case {
    const char* member;
    std::string text;
  } cases[] = {{"ARCH.GEO", geo_text}, {"ARCH.GEM", gem_text}};
  for (const Case& c : cases) {
    Object3D loose{}, member{};
    // Skipping the four letters of ARCH leaves the extension, so the loose copy is LOOSE.GEO or
    // LOOSE.GEM and load_text still picks the right loader.
    ASSERT_EQ(load_text(std::string("LOOSE") + (c.member + 4), c.text, loose), LOAD_OK) << c.member;
    // No loose file may carry the member's name, or the load could succeed without touching the
    // archive.
    std::remove(c.member);
    ASSERT_EQ(archive_open("members.qav", "rb"), 0);
    bool geo_file = std::strstr(c.member, ".GEO") != nullptr;
    int result =
        geo_file ? load_geo(member, c.member, nullptr) : load_gem(member, c.member, nullptr);
    EXPECT_EQ(result, LOAD_OK) << c.member;
    EXPECT_TRUE(same_object(loose, member)) << c.member;
    // Closed within the round, because the next one loads a loose file first and then opens the
    // archive again.
    archive_close();
    object_free(&loose);
    object_free(&member);
  }
}

TEST(Loaders, MissingFileLeavesTheObjectUntouched) {
  Object3D object{};
  // A marker without any arrays behind it. A file that cannot be opened must not reset the object,
  // unlike the refusals above, which leave it empty.
  object.vertex_count = 7;
  EXPECT_EQ(load_geo(object, "NOSUCH.GEO", nullptr), LOAD_CANNOT_OPEN);
  EXPECT_EQ(load_gem(object, "NOSUCH.GEM", nullptr), LOAD_CANNOT_OPEN);
  EXPECT_EQ(object.vertex_count, 7);
}

TEST(Loaders, MessagesByResult) {
  // These are printf formats with different arguments: a name and a long, a name alone, none, or a
  // name and the detail text. Whoever formats one has to choose the arguments by the result, and
  // LOAD_OK gives a null pointer that must not be used as a format.
  EXPECT_STREQ(load_message(LOAD_CANNOT_OPEN), "Cannot open \"%s\".\nDOS ERROR #%ld.");
  EXPECT_STREQ(load_message(LOAD_BAD_MAGIC), "\"%s\" is not a GEO file type !!");
  EXPECT_STREQ(load_message(LOAD_NO_MEMORY), "Sorry, no memory to open \"%s\"");
  EXPECT_STREQ(load_message(LOAD_TOO_MANY_VERTICES), "Too many vertex per polygon to read !!!");
  EXPECT_STREQ(load_message(LOAD_MALFORMED), "\"%s\" is damaged: %s");
  EXPECT_EQ(load_message(LOAD_OK), nullptr);
}

}  // namespace
