// Exact fractions: the machine-word form and the GMP form give the same
// results, and the printed forms are the dialogue's.
#include "analysis/Rational.h"

#include <gtest/gtest.h>

#include <limits>

namespace tirm {
namespace {

Rational F(int64_t n, int64_t d) {
  return Rational::Fraction(n, d);
}

TEST(Rational, ArithmeticOfSmallFractions) {
  // The results are compared as text, which also checks that they are reduced and carry the sign
  // in the numerator.
  struct Case {
    Rational got, want;
  } cases[] = {
      {RatAdd(F(1, 2), F(1, 3)), F(5, 6)},
      {RatSub(F(1, 2), F(1, 2)), Rational()},
      {RatMul(F(2, 3), F(3, 4)), F(1, 2)},
      {F(-4, -6), F(2, 3)},
      {F(0, 5), Rational()},
      {RatDiv(F(1, 2), F(-1, 4)), Rational(-2)},
      {-F(3, 7) + F(3, 7), Rational()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.Text(), c.want.Text());
  EXPECT_EQ(F(0, 5).DenominatorText(), "1");
  EXPECT_TRUE(RatLessEqual(F(-1, 2), Rational()));
  EXPECT_FALSE(RatLessEqual(F(1, 3), F(1, 4)));
  EXPECT_TRUE(RatEqual(F(2, 4), F(1, 2)));
}

TEST(Rational, LeavesMachineWordsExactlyAndComesBack) {
  const int64_t big = std::numeric_limits<int64_t>::max();
  // The square of 2^63 - 1 needs about 126 bits, so it cannot stay in machine words; dividing by
  // the same number must bring back the small form.
  const Rational square = Rational(big) * Rational(big);
  EXPECT_FALSE(square.IsSmall());
  EXPECT_EQ(square.Text(),
            mpz_class(mpz_class(std::to_string(big)) * mpz_class(std::to_string(big))).get_str());
  const Rational back = square / Rational(big);
  EXPECT_TRUE(back.IsSmall());
  EXPECT_EQ(back, Rational(big));
  // A sum that passes 64 bits, and a fraction with a huge denominator.
  EXPECT_EQ((Rational(big) + Rational(big)).Text(), "18446744073709551614");
  const Rational tiny = F(1, big) * F(1, 3);
  EXPECT_EQ(tiny.Text(), "1/27670116110564327421");
  EXPECT_TRUE(tiny < F(1, big));
  EXPECT_EQ(Compare(square, Rational(1)), 1);
  // The magnitude 2^63 has no positive int64_t, so this value cannot be printed by negating it in
  // a machine word.
  EXPECT_EQ(Rational(std::numeric_limits<int64_t>::min()).Text(), "-9223372036854775808");
  EXPECT_EQ(IntegerGcd(square, Rational(big)), Rational(big));
  EXPECT_EQ(ExactQuotient(square, Rational(big)), Rational(big));
  // Both products are 3 * (2^63 - 1) and pass 64 bits, yet their difference must be exactly 0.
  EXPECT_EQ(MulSub(Rational(big), Rational(3), Rational(big), Rational(3)), Rational());
}

TEST(Rational, PrintedForms) {
  // The width applies to the numerator, which has at least one blank before it even when it is too
  // long. An integer ends with two blanks where a fraction has the stroke and its denominator.
  EXPECT_EQ(RatText(Rational(3), 4), "   3  ");
  EXPECT_EQ(RatText(F(-1, 2), 4), "  -1/2");
  EXPECT_EQ(RatText(Rational(12345), 1), " 12345  ");
  EXPECT_EQ(RatText(F(7, 3), 1), " 7/3");
  EXPECT_EQ(SignedText("-12", 5), "  -12");
}

}  // namespace
}  // namespace tirm
