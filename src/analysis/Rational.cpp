// Exact fractions: machine words while they fit, GMP beyond.
#include "analysis/Rational.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <numeric>

#include "shell/Dialogue.h"

namespace tirm {

namespace {

using Wide = RationalWide;
__extension__ typedef unsigned __int128 WideUnsigned;

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// The range is symmetric: the smallest int64_t is left out, so a small value can be negated or
// made absolute without overflow.
bool FitsSmall(Wide v) {
  return v <= kLargest && v >= -kLargest;
}

// Negation is possible because the operands stay well inside 128 bits: even the sum of two
// products of small values is below 2^127.
WideUnsigned WideAbs(Wide v) {
  return v < 0 ? static_cast<WideUnsigned>(-v) : v;
}

// Euclid's algorithm in 128 bits, until both numbers fit a machine word and the faster 64-bit
// version takes over. For 2^65 and 6 one step leaves 6 and 2, and the word version returns 2.
WideUnsigned WideGcd(WideUnsigned a, WideUnsigned b) {
  constexpr WideUnsigned kWord = std::numeric_limits<uint64_t>::max();
  while (b != 0) {
    if (a <= kWord && b <= kWord)
      return std::gcd(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    WideUnsigned r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// The magnitude is passed to GMP as two 64-bit halves and put together again, with the sign
// applied last. This relies on unsigned long having 64 bits.
mpz_class MpzOf(Wide v) {
  WideUnsigned magnitude = WideAbs(v);
  mpz_class high(static_cast<unsigned long>(static_cast<uint64_t>(magnitude >> 64)));
  mpz_class low(static_cast<unsigned long>(static_cast<uint64_t>(magnitude)));
  mpz_class result = (high << 64) + low;
  return v < 0 ? mpz_class(-result) : result;
}

bool MpzSmall(const mpz_class& z, int64_t& out) {
  if (!mpz_fits_slong_p(z.get_mpz_t())) return false;
  const long v = mpz_get_si(z.get_mpz_t());
  // Keeps to the same symmetric range as FitsSmall. Otherwise one value could be held in either
  // form, and equality would fail.
  if (v == std::numeric_limits<long>::min()) return false;
  out = v;
  return true;
}

// GMP ends the program when memory runs out; its allocation goes through
// functions that throw std::bad_alloc instead, so that an analysis can be
// abandoned with its message.
void* GmpAllocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// When realloc fails the old block stays allocated, so the exception leaves it with its owner.
void* GmpReallocate(void* old, std::size_t, std::size_t size) {
  void* p = std::realloc(old, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void GmpFree(void* p, std::size_t) {
  std::free(p);
}

// The initialiser is run for its effect: it installs the functions during static initialisation,
// before the analyses start their work.
const bool kGmpThrows = [] {
  mp_set_memory_functions(GmpAllocate, GmpReallocate, GmpFree);
  return true;
}();

}  // namespace

Rational::Rational(int64_t value) {
  // The one int64_t outside the small range. It is held by GMP so that num_ never contains it.
  if (value == std::numeric_limits<int64_t>::min())
    SetBig(mpq_class(MpzOf(value)));
  else
    num_ = value;
}

Rational Rational::Fraction(int64_t n, int64_t d) {
  return FromWide(n, d);
}

Rational Rational::FromMpq(const mpq_class& q) {
  Rational r;
  mpq_class c(q);
  // SetBig expects lowest terms and a positive denominator, which the caller's fraction need not
  // have.
  c.canonicalize();
  r.SetBig(std::move(c));
  return r;
}

Rational Rational::FromMpz(const mpz_class& z) {
  return FromMpq(mpq_class(z));
}

// big_ is owned by one value alone, so a copy gets a GMP number of its own.
Rational::Rational(const Rational& other)
    : num_(other.num_),
      den_(other.den_),
      big_(other.big_ ? std::make_unique<mpq_class>(*other.big_) : nullptr) {}

Rational& Rational::operator=(const Rational& other) {
  if (this == &other) return *this;
  num_ = other.num_;
  den_ = other.den_;
  big_ = other.big_ ? std::make_unique<mpq_class>(*other.big_) : nullptr;
  return *this;
}

// Brings a 128-bit result to its only valid form: positive denominator, lowest terms, and 0 as
// 0/1. For 6/-4 the signs are swapped to -6/4, and the divisor 2 gives -3/2. The denominator must
// not be 0.
Rational Rational::FromWide(Wide n, Wide d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  Rational r;
  if (n == 0) return r;
  if (d != 1) {
    const WideUnsigned g = WideGcd(WideAbs(n), static_cast<WideUnsigned>(d));
    if (g > 1) {
      n /= static_cast<Wide>(g);
      d /= static_cast<Wide>(g);
    }
  }
  // Tested only after the reduction, because a large intermediate result may well have a small
  // reduced form.
  if (FitsSmall(n) && d <= kLargest) {
    r.num_ = static_cast<int64_t>(n);
    r.den_ = static_cast<int64_t>(d);
    return r;
  }
  mpq_class q(MpzOf(n), MpzOf(d));
  r.SetBig(std::move(q));
  return r;
}

void Rational::SetBig(mpq_class q) {
  // Read into locals first: the numerator may fit while the denominator does not, and then num_
  // must not be touched.
  int64_t n = 0, d = 1;
  if (MpzSmall(q.get_num(), n) && MpzSmall(q.get_den(), d)) {
    num_ = n;
    den_ = d;
    big_.reset();
    return;
  }
  // While big_ is set the words hold 0/1 and carry no meaning, so every reader has to look at big_
  // first.
  num_ = 0;
  den_ = 1;
  big_ = std::make_unique<mpq_class>(std::move(q));
}

bool Rational::IsInteger() const {
  return big_ ? big_->get_den() == 1 : den_ == 1;
}

int Rational::Sign() const {
  if (big_) return sgn(*big_);
  return num_ > 0 ? 1 : (num_ < 0 ? -1 : 0);
}

mpq_class Rational::ToMpq() const {
  if (big_) return *big_;
  return mpq_class(mpz_class(static_cast<long>(num_)), mpz_class(static_cast<long>(den_)));
}

mpz_class Rational::Numerator() const {
  return big_ ? mpz_class(big_->get_num()) : mpz_class(static_cast<long>(num_));
}

mpz_class Rational::Denominator() const {
  return big_ ? mpz_class(big_->get_den()) : mpz_class(static_cast<long>(den_));
}

std::string Rational::NumeratorText() const {
  return big_ ? big_->get_num().get_str() : std::to_string(num_);
}

std::string Rational::DenominatorText() const {
  return big_ ? big_->get_den().get_str() : std::to_string(den_);
}

std::string Rational::Text() const {
  return IsInteger() ? NumeratorText() : NumeratorText() + "/" + DenominatorText();
}

// Neither form changes: the small range is symmetric, so a small value stays small and a big one
// stays big.
Rational Rational::operator-() const {
  Rational r(*this);
  if (r.big_)
    *r.big_ = -*r.big_;
  else
    r.num_ = -r.num_;
  return r;
}

Rational operator+(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) return Rational::FromMpq(a.ToMpq() + b.ToMpq());
  // For two integers the sum needs neither cross products nor a common divisor. The general case
  // below takes 1/2 + 1/3 as (3 + 2)/6.
  if (a.den_ == 1 && b.den_ == 1) return Rational::FromWide(Wide(a.num_) + b.num_, 1);
  return Rational::FromWide(Wide(a.num_) * b.den_ + Wide(b.num_) * a.den_, Wide(a.den_) * b.den_);
}

Rational operator-(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) return Rational::FromMpq(a.ToMpq() - b.ToMpq());
  if (a.den_ == 1 && b.den_ == 1) return Rational::FromWide(Wide(a.num_) - b.num_, 1);
  return Rational::FromWide(Wide(a.num_) * b.den_ - Wide(b.num_) * a.den_, Wide(a.den_) * b.den_);
}

Rational operator*(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) return Rational::FromMpq(a.ToMpq() * b.ToMpq());
  return Rational::FromWide(Wide(a.num_) * b.num_, Wide(a.den_) * b.den_);
}

Rational operator/(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) return Rational::FromMpq(a.ToMpq() / b.ToMpq());
  // A negative divisor makes the denominator negative, which FromWide puts right: 1/2 divided by
  // -3/4 gives 4/-6 and ends as -2/3.
  return Rational::FromWide(Wide(a.num_) * b.den_, Wide(a.den_) * b.num_);
}

bool operator==(const Rational& a, const Rational& b) {
  // A value that fits is never kept in GMP, so a small and a big value differ without a
  // comparison. Both forms are normalised, so equal values have equal parts.
  if (a.big_ || b.big_) return a.big_ && b.big_ && *a.big_ == *b.big_;
  return a.num_ == b.num_ && a.den_ == b.den_;
}

int Compare(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) {
    const int c = cmp(a.ToMpq(), b.ToMpq());
    return (c > 0) - (c < 0);
  }
  // Cross multiplication keeps the order because denominators are positive: 3/4 against 5/7
  // compares 21 with 20 and gives 1.
  const Wide l = Wide(a.num_) * b.den_, r = Wide(b.num_) * a.den_;
  return l < r ? -1 : (l > r ? 1 : 0);
}

Rational IntegerGcd(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) {
    mpz_class g;
    // Numerator returns temporaries, which live until the end of this statement, so the pointers
    // stay valid during the call. Denominators are not looked at.
    mpz_gcd(g.get_mpz_t(), a.Numerator().get_mpz_t(), b.Numerator().get_mpz_t());
    return Rational::FromMpz(g);
  }
  return Rational(static_cast<int64_t>(std::gcd(static_cast<uint64_t>(std::llabs(a.num_)),
                                                static_cast<uint64_t>(std::llabs(b.num_)))));
}

Rational ExactQuotient(const Rational& a, const Rational& b) {
  if (a.big_ || b.big_) {
    mpz_class q;
    // mpz_divexact gives a correct quotient only when b divides a without remainder, so the caller
    // has to ensure that.
    mpz_divexact(q.get_mpz_t(), a.Numerator().get_mpz_t(), b.Numerator().get_mpz_t());
    return Rational::FromMpz(q);
  }
  return Rational(a.num_ / b.num_);
}

Rational MulSub(const Rational& a, const Rational& p, const Rational& b, const Rational& q) {
  if (a.big_ || b.big_ || p.big_ || q.big_ || a.den_ != 1 || b.den_ != 1 || p.den_ != 1 ||
      q.den_ != 1)
    return a * p - b * q;
  // One normalisation replaces the three of the general form, and for integers it needs no common
  // divisor. The difference of the two products still fits 128 bits.
  return Rational::FromWide(Wide(a.num_) * p.num_ - Wide(b.num_) * q.num_, 1);
}

// ------------------------------------------------------------ established names

Rational RatMake(int64_t n) {
  return Rational(n);
}
Rational RatAdd(const Rational& p, const Rational& q) {
  return p + q;
}
Rational RatSub(const Rational& p, const Rational& q) {
  return p - q;
}
Rational RatMul(const Rational& p, const Rational& q) {
  return p * q;
}
Rational RatDiv(const Rational& p, const Rational& q) {
  return p / q;
}
bool RatIsInteger(const Rational& r) {
  return r.IsInteger();
}
bool RatLessEqual(const Rational& p, const Rational& q) {
  return p <= q;
}
bool RatEqual(const Rational& p, const Rational& q) {
  return p == q;
}

int64_t RatGcd(int64_t a, int64_t b) {
  return static_cast<int64_t>(
      std::gcd(static_cast<uint64_t>(std::llabs(a)), static_cast<uint64_t>(std::llabs(b))));
}

// A text that fills or exceeds the width still gets one blank: "-12" has two blanks in front for
// width 5, but one for width 3, where it takes four characters.
std::string SignedText(const std::string& digits, uint32_t width) {
  const std::size_t fill = digits.size() < width ? width - digits.size() : 1;
  return std::string(fill, ' ') + digits;
}

std::string RatText(const Rational& r, uint32_t width) {
  std::string text = SignedText(r.NumeratorText(), width);
  return r.IsInteger() ? text + "  " : text + "/" + r.DenominatorText();
}

void RatWrite(Dialogue& dlg, const Rational& r, uint32_t width) {
  for (char c : RatText(r, width)) dlg.OutChar(c);
}

}  // namespace tirm
