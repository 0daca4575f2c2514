// The degrees of the irreducible factors of an integer polynomial modulo a small prime, by
// distinct-degree factorisation on fixed arrays: the Frobenius map h -> h^p on F_p[x]/(f) as
// an n x n matrix gives x^(p^i) mod f; one gcd splits off the factor of degree > n/2 if there
// is one, then gcd(x^(p^i) - x, g) for i = 1, 2, ... splits off the factors of degree i. At
// degree <= 20 and p < 2^16 this is several times faster than the general routines, which are
// built for large degrees and primes.
#include <flint/ulong_extras.h>

#include <array>
#include <cstdint>

#include "exact/internal.h"

namespace exact::internal {

namespace {

constexpr int kMaxDegree = kMaxOrder;
__extension__ typedef unsigned __int128 U128;

// Arithmetic modulo p < 2^16: residues fit 16 bits and their products 32, so a sum of
// products accumulates in 64 bits and is reduced once (Barrett, one correction).
struct Modulus {
  std::uint64_t p;
  std::uint64_t m;  // floor((2^64 - 1) / p)

  explicit Modulus(std::uint64_t prime) : p(prime), m(~std::uint64_t{0} / prime) {}
  std::uint32_t reduce(std::uint64_t x) const {
    const auto q = static_cast<std::uint64_t>((static_cast<U128>(x) * m) >> 64);
    std::uint64_t r = x - q * p;
    if (r >= p) r -= p;
    return static_cast<std::uint32_t>(r);
  }
  // 1 / a for a in 1..p-1, by the extended Euclid.
  std::uint32_t inverse(std::uint32_t a) const {
    std::int32_t r0 = static_cast<std::int32_t>(p), r1 = static_cast<std::int32_t>(a);
    std::int32_t s0 = 0, s1 = 1;
    while (r1 != 0) {
      const std::int32_t q = r0 / r1;
      const std::int32_t r = r0 - q * r1, s = s0 - q * s1;
      r0 = r1, r1 = r, s0 = s1, s1 = s;
    }
    return static_cast<std::uint32_t>(s0 < 0 ? s0 + static_cast<std::int32_t>(p) : s0);
  }
};

// A polynomial modulo p: coefficients reduced, deg -1 for zero.
struct Poly {
  std::array<std::uint32_t, kMaxDegree + 1> c{};
  int deg = -1;
};
// Unreduced coefficients (sums of products) of a polynomial of degree < 2 * kMaxDegree.
using Wide = std::array<std::uint64_t, 2 * kMaxDegree>;

// The degree of c[0..count-1] without its leading zeros.
int trimmed(const std::uint32_t* c, int count) {
  while (count > 0 && c[count - 1] == 0) --count;
  return count - 1;
}

// Reduces w[0..count-1] into out.c and sets out.deg.
void reduceInto(const Wide& w, int count, const Modulus& mod, Poly& out) {
  for (int i = 0; i < count; ++i) out.c[i] = mod.reduce(w[i]);
  for (int i = count; i <= kMaxDegree; ++i) out.c[i] = 0;
  out.deg = trimmed(out.c.data(), count);
}

// w (degree da <= n, reduced) becomes its remainder modulo b (degree db >= 0, leadInverse =
// 1 / its leading coefficient), left unreduced in w[0..db-1]; the quotient's coefficients go to
// quotient[0..da-db] when asked for. Each entry of w gains at most da - db + 1 <= 21 products
// below 2^32, so it stays below 2^37, and times leadInverse below 2^53.
void divide(Wide& w, int da, const Poly& b, std::uint32_t leadInverse, const Modulus& mod,
            std::uint32_t* quotient = nullptr) {
  const int db = b.deg;
  if (da < db) return;
  std::array<std::uint32_t, kMaxDegree> negated;
  for (int i = 0; i < db; ++i) {
    const std::uint32_t bi = b.c[i];
    negated[i] = bi == 0 ? 0 : static_cast<std::uint32_t>(mod.p) - bi;
  }
  for (int k = da; k >= db; --k) {
    const std::uint32_t t = mod.reduce(leadInverse == 1 ? w[k] : w[k] * leadInverse);
    if (quotient != nullptr) quotient[k - db] = t;
    if (t == 0) continue;
    std::uint64_t* low = w.data() + (k - db);
    for (int i = 0; i < db; ++i) low[i] += std::uint64_t{t} * negated[i];
  }
}

// x a mod f (a reduced modulo the monic f).
void timesX(Poly& a, const Poly& f, const Modulus& mod) {
  if (a.deg < 0) return;
  Wide w;
  w[0] = 0;
  for (int i = 0; i <= a.deg; ++i) w[i + 1] = a.c[i];
  const int top = a.deg + 1;
  divide(w, top, f, 1, mod);
  reduceInto(w, top < f.deg ? top + 1 : f.deg, mod, a);
}

// Products modulo the monic f of degree n >= 1. A product is reduced by the table of
// x^n..x^(2n-2) mod f, so that its high coefficients are reduced independently of one another
// (no chain of division steps, each waiting for the one before).
struct Products {
  const Poly& f;
  const Modulus& mod;
  std::array<Poly, kMaxDegree - 1> power;  // power[k] = x^(n+k) mod f

  Products(const Poly& modulus, const Modulus& m) : f(modulus), mod(m) {
    Poly& first = power[0];
    for (int i = 0; i < f.deg; ++i)
      first.c[i] = f.c[i] == 0 ? 0 : static_cast<std::uint32_t>(mod.p) - f.c[i];
    first.deg = trimmed(first.c.data(), f.deg);
    for (int k = 1; k < f.deg - 1; ++k) {
      power[k] = power[k - 1];
      timesX(power[k], f, mod);
    }
  }

  // x^e mod f for 0 <= e <= 2n - 2.
  void monomial(int e, Poly& out) const {
    if (e >= f.deg) {
      out = power[e - f.deg];
    } else {
      out = Poly{};
      out.c[e] = 1;
      out.deg = e;
    }
  }

  // a b mod f (a, b reduced).
  void mul(const Poly& a, const Poly& b, Poly& out) const {
    if (a.deg < 0 || b.deg < 0) {
      out = Poly{};
      return;
    }
    const int n = f.deg, top = a.deg + b.deg;
    Wide w;
    for (int k = 0; k <= top || k < n; ++k) w[k] = 0;
    for (int i = 0; i <= a.deg; ++i) {
      const std::uint64_t ai = a.c[i];
      for (int j = 0; j <= b.deg; ++j) w[i + j] += ai * b.c[j];
    }
    // Each low coefficient gains at most n - 1 products below 2^32.
    for (int k = n; k <= top; ++k) {
      const std::uint64_t t = mod.reduce(w[k]);
      const Poly& row = power[k - n];
      for (int i = 0; i < n; ++i) w[i] += t * row.c[i];
    }
    reduceInto(w, n, mod, out);
  }
};

// sum of v_j rows[j] (the image of v under the linear map of those rows), of degree < n.
void combine(const std::array<Poly, kMaxDegree>& rows, const Poly& v, int n, const Modulus& mod,
             Poly& out) {
  Wide w;
  for (int k = 0; k < n; ++k) w[k] = 0;
  for (int j = 0; j <= v.deg; ++j) {
    const std::uint64_t vj = v.c[j];
    const Poly& row = rows[j];
    for (int k = 0; k < n; ++k) w[k] += vj * row.c[k];
  }
  reduceInto(w, n, mod, out);
}

// c / lead(c).
void makeMonic(Poly& c, const Modulus& mod) {
  if (c.deg < 0 || c.c[c.deg] == 1) return;
  const std::uint64_t inv = mod.inverse(c.c[c.deg]);
  for (int i = 0; i <= c.deg; ++i) c.c[i] = mod.reduce(c.c[i] * inv);
}

// The monic gcd of a and b (not both zero).
Poly gcd(Poly a, Poly b, const Modulus& mod) {
  while (b.deg >= 0) {
    Wide w;
    for (int i = 0; i <= a.deg; ++i) w[i] = a.c[i];
    const std::uint32_t lead = b.c[b.deg];
    divide(w, a.deg, b, lead == 1 ? 1 : mod.inverse(lead), mod);
    const int count = a.deg < b.deg ? a.deg + 1 : b.deg;
    a = b;
    reduceInto(w, count, mod, b);
  }
  makeMonic(a, mod);
  return a;
}

// factorDegreeSums for f = c mod p.
bool degreeSums(const Poly& f, unsigned p, std::uint32_t& sums) {
  const Modulus mod(p);

  Poly derivative;
  for (int i = 0; i < f.deg; ++i)
    derivative.c[i] = mod.reduce(std::uint64_t{static_cast<std::uint32_t>(i + 1)} * f.c[i + 1]);
  derivative.deg = trimmed(derivative.c.data(), f.deg);
  if (gcd(f, derivative, mod).deg != 0) return false;

  sums = 1;
  Poly g = f;  // the part of f not yet split off
  if (2 <= f.deg) {
    // x^p mod f, then the columns of the multiplication by it, x^(p+k) mod f.
    const Products products(f, mod);
    std::array<Poly, kMaxDegree> timesXp;
    Poly& xp = timesXp[0];
    // From the leading bits of p that are at most 2n - 2, by squaring and multiplying by x.
    const int table = 2 * f.deg - 2;
    int bit = 31 - __builtin_clz(p);
    unsigned e = 1;  // p >> bit
    while (bit > 0 && static_cast<int>((e << 1) | ((p >> (bit - 1)) & 1u)) <= table)
      e = (e << 1) | ((p >> --bit) & 1u);
    products.monomial(static_cast<int>(e), xp);
    while (--bit >= 0) {
      products.mul(xp, xp, xp);
      if ((p >> bit) & 1u) timesX(xp, f, mod);
    }
    for (int k = 1; k < f.deg; ++k) {
      const int power = static_cast<int>(p) + k;
      if (power <= table) {
        products.monomial(power, timesXp[k]);
      } else {
        timesXp[k] = timesXp[k - 1];
        timesX(timesXp[k], f, mod);
      }
    }
    // Rows of the Frobenius matrix: frobenius[j] = x^(j p) mod f.
    std::array<Poly, kMaxDegree> frobenius;
    frobenius[0].c[0] = 1;
    frobenius[0].deg = 0;
    frobenius[1] = xp;
    for (int j = 2; j < f.deg; ++j) combine(timesXp, frobenius[j - 1], f.deg, mod, frobenius[j]);

    // shifted[i] = x^(p^i) - x mod f for i = 1..n/2; the factors of degree i divide it.
    const int half = f.deg / 2;
    std::array<Poly, kMaxDegree / 2 + 1> shifted;
    Poly h;  // x^(p^i) mod f
    h.c[1] = 1;
    h.deg = 1;
    for (int i = 1; i <= half; ++i) {
      combine(frobenius, h, f.deg, mod, h);  // h^p = sum of h_j x^(j p), as h_j^p = h_j
      Poly& s = shifted[i];
      s = h;
      s.c[1] = s.c[1] == 0 ? static_cast<std::uint32_t>(p - 1) : s.c[1] - 1;
      s.deg = trimmed(s.c.data(), f.deg);
    }

    // A factor of degree e <= n/2 divides shifted[i] for the largest multiple i of e up to
    // n/2, which is above n/4; so the gcd of f with the product of shifted[i] over
    // n/4 < i <= n/2 is the product of the factors of degree <= n/2, and what it leaves is one
    // factor or none. One gcd in place of n/2 when f is irreducible, and the gcds per degree
    // below work on the smaller rest.
    Poly product = shifted[half];
    for (int i = half - 1; 2 * i > half; --i) products.mul(product, shifted[i], product);
    g = gcd(product, f, mod);
    if (g.deg < f.deg) sums |= sums << (f.deg - g.deg);

    for (int i = 1; 2 * i <= g.deg; ++i) {
      const Poly d = gcd(shifted[i], g, mod);
      if (d.deg <= 0) continue;
      for (int t = d.deg / i; t > 0; --t) sums |= sums << i;
      Wide rest;
      for (int k = 0; k <= g.deg; ++k) rest[k] = g.c[k];
      Poly quotient;
      divide(rest, g.deg, d, 1, mod, quotient.c.data());
      quotient.deg = g.deg - d.deg;
      g = quotient;
    }
  }
  if (g.deg > 0) sums |= sums << g.deg;
  return true;
}

}  // namespace

bool factorDegreeSums(const fmpz_poly_t c, unsigned p, std::uint32_t& sums) {
  const long n = fmpz_poly_degree(c);
  if (n < 1 || n > kMaxDegree || p >= (1u << 16) || !fmpz_is_one(fmpz_poly_lead(c)) ||
      n_is_prime(p) == 0)
    return false;
  Poly f;
  for (long i = 0; i < n; ++i) f.c[i] = static_cast<std::uint32_t>(fmpz_fdiv_ui(c->coeffs + i, p));
  f.c[n] = 1;
  f.deg = static_cast<int>(n);
  return degreeSums(f, p, sums);
}

}  // namespace exact::internal
