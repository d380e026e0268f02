/*
 * Checks a fixed-size stack of transforms, reached through the globals current_transform and
 * transform_depth. Each entry pairs a float matrix with an integer copy and two flags: identity
 * sets both flags, turns, moves and products clear both, and preparing the copy sets fixed_valid
 * alone. Points are row vectors, so translation lives in row 3. The first tests look at the
 * globals as the process starts and must precede whatever changes them; the fixture then resets
 * them for each later test. Most matrix checks are exact, because table lookup and rounding are
 * part of the behaviour being pinned.
 */
#include "math3d/transform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "math3d/trig.h"

namespace {

using Rows = float[4][4];

// Taking a reference to an array lets callers pass a braced list. The comparison is exact but
// numeric, so -0.0 from a product with a negative factor still equals 0.
void expect_matrix(const Rows& expected) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(current_transform->matrix[r][c], expected[r][c]) << "[" << r << "][" << c << "]";
}

void expect_flags(int fixed_valid, int is_identity) {
  EXPECT_EQ(current_transform->fixed_valid, fixed_valid);
  EXPECT_EQ(current_transform->is_identity, is_identity);
}

// The stack as the program starts: these tests run first in their process.
TEST(TransformStack, StartsWithTheIdentityOnEntryZero) {
  EXPECT_EQ(transform_current(), &transform_stack[0]);
  EXPECT_EQ(transform_depth, 0);
  // One memcmp covers the matrix, the integer copy and both flags together.
  EXPECT_EQ(std::memcmp(&transform_stack[0], &identity_transform, sizeof(Transform)), 0);
  const Transform zero{};
  // Unused entries are all zeros, not identities; they become usable when a push copies the
  // current entry into them.
  for (int i = 1; i < TRANSFORM_STACK_SIZE; ++i)
    EXPECT_EQ(std::memcmp(&transform_stack[i], &zero, sizeof(Transform)), 0) << i;
}

TEST(TransformStack, IdentityConstant) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // The integer copy holds 1.0 as 16384. Here that includes [3][3], unlike a refreshed copy,
      // where it is 1.
      EXPECT_EQ(identity_transform.fixed[r][c], r == c ? 16384 : 0);
      EXPECT_EQ(identity_transform.matrix[r][c], r == c ? 1.0f : 0.0f);
    }
  EXPECT_EQ(identity_transform.fixed_valid, 1);
  EXPECT_EQ(identity_transform.is_identity, 1);
}

class TransformTest : public ::testing::Test {
 protected:
  // Turns read the trig tables, so these are filled first. Pointer and depth are set by hand
  // because a test may leave the pointer on a local object or the depth at 5. Only entry 0 is
  // reset; higher entries keep what earlier tests wrote.
  void SetUp() override {
    trig_tables_init();
    current_transform = &transform_stack[0];
    transform_depth = 0;
    transform_identity();
  }
};

TEST_F(TransformTest, QuarterTurnUsesTheEntryJustShortOfIt) {
  struct Case {
    char axis;
    float degrees;
    int entry;
  };
  // Negative angles mirror positive ones: 90 degrees uses entry 511 and -90 uses 1537, which is
  // 2048 - 511. Likewise -45 uses 1793, or 2048 - 255. Both letter cases of an axis are accepted.
  const Case cases[] = {{'y', 90.0f, 511}, {'Y', -90.0f, 1537}, {'x', 90.0f, 511},
                        {'X', 30.0f, 170}, {'z', 90.0f, 511},   {'Z', -45.0f, 1793}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.axis << " " << k.degrees);
    transform_identity();
    transform_rotate(k.degrees, k.axis);
    const float s = sin_table[k.entry], c = cos_table[k.entry];
    Rows expected = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The signs follow from row vectors: a positive turn carries y towards z about x, z towards x
    // about y, and x towards y about z.
    switch (k.axis) {
      case 'x':
      case 'X':
        expected[1][1] = c, expected[1][2] = s, expected[2][1] = -s, expected[2][2] = c;
        break;
      case 'y':
      case 'Y':
        expected[0][0] = c, expected[0][2] = -s, expected[2][0] = s, expected[2][2] = c;
        break;
      default:
        expected[0][0] = c, expected[0][1] = s, expected[1][0] = -s, expected[1][1] = c;
    }
    expect_matrix(expected);
    expect_flags(0, 0);
  }
  // These values tie the expectations to real table contents; without them, tables full of zeros
  // could satisfy the loop. The cosine is small but not 0, so a 90 degree turn is not quite
  // square.
  EXPECT_FLOAT_EQ(sin_table[511], 0.9999953f);
  EXPECT_FLOAT_EQ(cos_table[511], 0.0030679132f);
}

TEST_F(TransformTest, NoTurnOrUnknownAxisOnlyClearsTheFlags) {
  const Rows identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const float identity_elements[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  transform_rotate(0.0f, 'z');
  expect_matrix(identity);
  expect_flags(0, 0);
  // Identity is restored between the calls to set both flags again, so that each call is seen to
  // clear them by itself. is_identity records how the matrix was made, not what it holds.
  transform_identity();
  transform_rotate(30.0f, 'q');
  expect_matrix(identity);
  expect_flags(0, 0);
  transform_identity();
  transform_apply(identity_elements);
  expect_matrix(identity);
  expect_flags(0, 0);
}

TEST_F(TransformTest, TranslationMovesAlongTheTurnedAxes) {
  transform_translate(0.0f, 0.0f, 5.0f);
  EXPECT_EQ(current_transform->matrix[3][2], 5.0f);
  expect_flags(0, 0);

  transform_identity();
  transform_rotate(90.0f, 'y');
  transform_translate(0.0f, 0.0f, 5.0f);
  const float* row2 = current_transform->matrix[2];
  const float* row3 = current_transform->matrix[3];
  // The product is formed in double and then rounded to float, as the transform code does, so
  // exact equality can be asked for. With row 2 close to (1, 0, 0), the move of 5 along z ends up
  // almost wholly in x.
  EXPECT_EQ(row3[0], static_cast<float>(5.0 * row2[0]));
  EXPECT_EQ(row3[1], 0.0f);
  EXPECT_EQ(row3[2], static_cast<float>(5.0 * row2[2]));
  EXPECT_EQ(row3[3], 1.0f);
  EXPECT_FLOAT_EQ(row3[0], 5.0f * 0.9999953f);

  // A turn after a translation leaves the translation where it was.
  transform_identity();
  transform_translate(1.0f, 2.0f, 3.0f);
  transform_rotate(37.0f, 'x');
  transform_rotate(-12.0f, 'z');
  // The turned 3x3 block is handed back as its own expected value, so this call really tests row 3
  // and column 3.
  expect_matrix({{current_transform->matrix[0][0], current_transform->matrix[0][1],
                  current_transform->matrix[0][2], 0},
                 {current_transform->matrix[1][0], current_transform->matrix[1][1],
                  current_transform->matrix[1][2], 0},
                 {current_transform->matrix[2][0], current_transform->matrix[2][1],
                  current_transform->matrix[2][2], 0},
                 {1, 2, 3, 1}});
}

TEST_F(TransformTest, AppliedMatrixActsAfterTheCurrentOne) {
  transform_translate(1.0f, 2.0f, 3.0f);
  const float quarter_turn_z[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The product is current times applied. The quarter turn sends (x, y) to (-y, x), so the
  // translation (1, 2, 3) becomes (-2, 1, 3). In the opposite order it would stay (1, 2, 3).
  transform_apply(quarter_turn_z);
  expect_matrix({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, 3, 1}});
  expect_flags(0, 0);
}

TEST_F(TransformTest, ProductsAreSummedInDoubleAndRoundedOnce) {
  // In float, 1e8 + 1 - 1e8 would lose the 1.
  const Rows row = {{1e8f, 1, -1e8f, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::memcpy(current_transform->matrix, row, sizeof row);
  const float ones_in_column_0[16] = {1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  // Element [0][0] is 1e8 + 1 - 1e8. Floats near 1e8 lie 8 apart, so the 1 survives only if the
  // sum stays in double until the end.
  transform_apply(ones_in_column_0);
  EXPECT_EQ(current_transform->matrix[0][0], 1.0f);

  const Rows column = {{1e8f, 0, 0, 0}, {1, 1, 0, 0}, {-1e8f, 0, 1, 0}, {0, 0, 0, 1}};
  std::memcpy(current_transform->matrix, column, sizeof column);
  // Translation adds up a column instead of a row, so the same cancelling values now stand in
  // column 0.
  transform_translate(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(current_transform->matrix[3][0], 1.0f);
}

TEST_F(TransformTest, GetMatrixCopiesRowMajor) {
  transform_translate(7.0f, 8.0f, 9.0f);
  float out[16];
  transform_get_matrix(out);
  // Row 3 starts at index 3 * 4 = 12, which puts the translation in 12 to 14.
  EXPECT_EQ(out[12], 7.0f);
  EXPECT_EQ(out[13], 8.0f);
  EXPECT_EQ(out[14], 9.0f);
  EXPECT_EQ(out[15], 1.0f);
  expect_flags(0, 0);
}

TEST_F(TransformTest, PrepareFixed) {
  // After identity the copy is already valid: nothing is refreshed and [3][3] stays 16384.
  current_transform->fixed[0][3] = 77;
  transform_prepare_fixed();
  EXPECT_EQ(current_transform->fixed[3][3], 16384);
  EXPECT_EQ(current_transform->fixed[0][3], 77);
  expect_flags(1, 1);

  transform_rotate(90.0f, 'y');
  // The three distances cover ordinary fractions and a value far outside 32 bits.
  transform_translate(-2.75f, 1e12f, 100.5f);
  transform_prepare_fixed();
  const Transform& t = *current_transform;
  // 0.0030679 * 16384 is about 50.26, cut to 50. In the same way -0.9999953 * 16384 is about
  // -16383.9 and becomes -16383, where rounding would give -16384.
  EXPECT_EQ(t.fixed[0][0], 50);
  EXPECT_EQ(t.fixed[0][2], -16383);  // truncated toward zero
  EXPECT_EQ(t.fixed[2][0], 16383);
  EXPECT_EQ(t.fixed[1][1], 16384);
  // Translation is cut to whole units without the 16384 scale: here about 100.49 becomes 100. That
  // is also why [3][3] is 1 after a refresh.
  EXPECT_EQ(t.fixed[3][0], static_cast<int32_t>(t.matrix[3][0]));
  EXPECT_EQ(t.fixed[3][1], INT32_MAX);  // beyond the range: the nearest end
  EXPECT_EQ(t.fixed[3][3], 1);
  EXPECT_EQ(t.fixed[0][3], 77);  // column 3 of rows 0..2 is never refreshed
  expect_flags(1, 0);

  // A valid copy is not refreshed even when the matrix was written behind its back.
  current_transform->matrix[0][0] = 0.5f;
  // A refresh would have stored 0.5 * 16384 = 8192. Code that writes the matrix directly must
  // clear fixed_valid itself, or the old integers stay in use.
  transform_prepare_fixed();
  EXPECT_EQ(t.fixed[0][0], 50);
}

TEST_F(TransformTest, PushAndPopAtTheLimits) {
  transform_translate(1.0f, 0.0f, 0.0f);
  // Entry i holds i + 1 after its own move, so entry 31 reaches 32 on the 31st push. The 32nd push
  // finds the stack full and changes nothing, but the move after it still acts, giving 33.
  for (int i = 1; i <= 32; ++i) {
    transform_push();
    transform_translate(1.0f, 0.0f, 0.0f);
  }
  EXPECT_EQ(transform_depth, 31);
  EXPECT_EQ(transform_current(), &transform_stack[31]);
  // The ignored 32nd push left its translation on entry 31 too.
  EXPECT_EQ(transform_stack[31].matrix[3][0], 33.0f);
  EXPECT_EQ(transform_stack[30].matrix[3][0], 31.0f);

  // There are 31 levels to undo, so the last of the 32 pops meets depth 0 and must do nothing.
  for (int i = 0; i < 32; ++i) transform_pop();
  EXPECT_EQ(transform_depth, 0);
  EXPECT_EQ(transform_current(), &transform_stack[0]);
  EXPECT_EQ(transform_stack[0].matrix[3][0], 1.0f);
  EXPECT_EQ(transform_stack[1].matrix[3][0], 2.0f);  // a popped entry is not cleared
}

TEST_F(TransformTest, PushCopiesAllFourFields) {
  transform_push();
  EXPECT_EQ(std::memcmp(&transform_stack[1], &identity_transform, sizeof(Transform)), 0);
  transform_rotate(10.0f, 'x');
  transform_pop();
  // The turn was made on entry 1, so entry 0 comes back with its matrix, integer copy and flags
  // unchanged.
  EXPECT_EQ(std::memcmp(transform_current(), &identity_transform, sizeof(Transform)), 0);
}

TEST_F(TransformTest, PushAndPopStayPutOutsideTheStack) {
  // next lies directly after own, so a push that merely advanced the pointer by one entry would
  // write into it and be caught by the final memcmp.
  struct {
    Transform own;
    Transform next;
  } object{};
  const Transform untouched = object.next;
  current_transform = &object.own;
  transform_identity();
  transform_push();
  EXPECT_EQ(transform_current(), &object.own);
  EXPECT_EQ(transform_depth, 0);
  // With the depth above 0, the pop can be refused only because the current transform lies outside
  // the stack, not because the stack looks empty.
  transform_depth = 5;
  transform_pop();
  EXPECT_EQ(transform_current(), &object.own);
  EXPECT_EQ(transform_depth, 5);
  EXPECT_EQ(std::memcmp(&object.next, &untouched, sizeof(Transform)), 0);
}

}  // namespace
