#pragma once
// Exact fractions for the linear algebra of the structural analysis. A value
// is kept in two machine words while numerator and denominator fit; every
// operation is worked out in 128 bits, and a result that no longer fits moves
// to GMP. The results are those of exact arithmetic in either form.

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tirm {

class Dialogue;

__extension__ typedef __int128 RationalWide;

class Rational {
 public:
  Rational() = default;     // 0/1
  Rational(int64_t value);  // NOLINT: integers convert implicitly
  // n/d normalised; d must not be 0.
  static Rational Fraction(int64_t n, int64_t d);
  static Rational FromMpq(const mpq_class& q);
  static Rational FromMpz(const mpz_class& z);

  Rational(const Rational& other);
  Rational& operator=(const Rational& other);
  Rational(Rational&&) noexcept = default;
  Rational& operator=(Rational&&) noexcept = default;

  bool IsZero() const { return !big_ && num_ == 0; }
  bool IsOne() const { return !big_ && num_ == 1 && den_ == 1; }
  bool IsInteger() const;
  int Sign() const;
  bool IsSmall() const { return !big_; }
  // Only while IsSmall.
  int64_t SmallNumerator() const { return num_; }
  int64_t SmallDenominator() const { return den_; }

  mpq_class ToMpq() const;
  mpz_class Numerator() const;
  mpz_class Denominator() const;
  std::string NumeratorText() const;
  std::string DenominatorText() const;
  std::string Text() const;  // "n" or "n/d"

  Rational operator-() const;
  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  // b must not be 0.
  friend Rational operator/(const Rational& a, const Rational& b);
  Rational& operator+=(const Rational& b) { return *this = *this + b; }
  Rational& operator-=(const Rational& b) { return *this = *this - b; }
  Rational& operator*=(const Rational& b) { return *this = *this * b; }
  friend bool operator==(const Rational& a, const Rational& b);
  friend int Compare(const Rational& a, const Rational& b);  // -1, 0, 1
  friend bool operator<(const Rational& a, const Rational& b) { return Compare(a, b) < 0; }
  friend bool operator<=(const Rational& a, const Rational& b) { return Compare(a, b) <= 0; }

  // Integers only: |a| and |b| greatest common divisor (gcd(0, b) = |b|),
  // a divided exactly by b, and a * p - b * q in one step.
  friend Rational IntegerGcd(const Rational& a, const Rational& b);
  friend Rational ExactQuotient(const Rational& a, const Rational& b);
  friend Rational MulSub(const Rational& a, const Rational& p, const Rational& b,
                         const Rational& q);
  Rational Abs() const { return Sign() < 0 ? -*this : *this; }

 private:
  static Rational FromWide(RationalWide n, RationalWide d);  // normalises
  void SetBig(mpq_class q);                                  // canonical q, demoted when small

  int64_t num_ = 0;
  int64_t den_ = 1;
  std::unique_ptr<mpq_class> big_;  // set only when the value leaves 64 bits
};

// The operations under their established names.
Rational RatMake(int64_t n);
Rational RatAdd(const Rational& p, const Rational& q);
Rational RatSub(const Rational& p, const Rational& q);
Rational RatMul(const Rational& p, const Rational& q);
Rational RatDiv(const Rational& p, const Rational& q);
bool RatIsInteger(const Rational& r);
bool RatLessEqual(const Rational& p, const Rational& q);
bool RatEqual(const Rational& p, const Rational& q);
// gcd of two non-zero integers' absolute values.
int64_t RatGcd(int64_t a, int64_t b);

// A signed decimal text right-aligned in width with at least one blank in
// front, as the dialogue writes signed numbers (of any size).
std::string SignedText(const std::string& digits, uint32_t width);
// The numerator right-aligned in width (at least one blank first), then two
// blanks for an integer, else "/" and the denominator.
std::string RatText(const Rational& r, uint32_t width);
void RatWrite(Dialogue& dlg, const Rational& r, uint32_t width);

}  // namespace tirm
