// The start-up check of the About picture stays in step with the shipped picture.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "gfx2d/archive.h"
#include "gfx2d/pcx.h"

namespace {

// Compares the sum of the packed picture with the constant, while the second test pins the formula
// on hand-made pixels, so a failure here alone points to the data and not to the arithmetic.
TEST(AboutCheck, ShippedPictureMatchesTheConstant) {
  ASSERT_EQ(archive_open((std::string(ZOLT_RUN_DIR) + "/zolt.qav").c_str(), "rb"), 0);
  Bitmap picture;
  ASSERT_EQ(load_picture("about.pcx", picture, nullptr), 0);
  EXPECT_EQ(picture_checksum(picture), ABOUT_PICTURE_CHECKSUM)
      << "about.pcx changed: put its new sum (zolt-art checksum about.pcx) into "
         "src/app/about_check.cpp";
  bitmap_free(&picture);
  archive_close();
}

TEST(AboutCheck, WeightsEachPixelByThePixelsAfterIt) {
  uint8_t pixels[4] = {1, 2, 3, 255};
  uint8_t* rows[2] = {pixels, pixels + 2};
  Bitmap picture;
  picture.width = 2;
  picture.height = 2;
  picture.pixels = pixels;
  picture.rows = rows;
  // 3 + 4 + 3 + 0 = 10: the last pixel has none after it, so its 255 adds nothing, and a picture
  // of one pixel sums to 0.
  EXPECT_EQ(picture_checksum(picture), 1u * 3 + 2u * 2 + 3u * 1 + 255u * 0);
  uint8_t bright[1] = {255};
  picture.width = 1;
  picture.height = 1;
  picture.pixels = bright;
  EXPECT_EQ(picture_checksum(picture), 0u);
}

}  // namespace
