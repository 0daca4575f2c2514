// Eigenvalues of the matrix itself in long double, as starting values for the certified roots
// where the root finder on the characteristic polynomial gives none. Close eigenvalues are
// badly conditioned as roots of the polynomial (a cluster of width w in degree d moves by
// eps / w^(d-1)) but not as eigenvalues of a well-conditioned matrix, so the matrix gives starts
// the refinement needs only a few steps from. Reduction to Hessenberg form by Householder
// reflections, then the shifted QR iteration with Francis double steps.
#include <algorithm>
#include <array>
#include <cmath>

#include "exact/internal.h"

namespace exact::internal {
namespace {

using Square = std::array<std::array<long double, kMaxOrder>, kMaxOrder>;

void hessenberg(Square& a, int n) {
  for (int k = 0; k + 2 < n; ++k) {
    long double scale = 0;
    for (int i = k + 1; i < n; ++i) scale += std::fabs(a[i][k]);
    if (scale == 0) continue;
    std::array<long double, kMaxOrder> v{};
    long double norm2 = 0;
    for (int i = k + 1; i < n; ++i) {
      v[i] = a[i][k] / scale;
      norm2 += v[i] * v[i];
    }
    const long double alpha = v[k + 1] >= 0 ? -std::sqrt(norm2) : std::sqrt(norm2);
    v[k + 1] -= alpha;
    long double vv = 0;
    for (int i = k + 1; i < n; ++i) vv += v[i] * v[i];
    if (vv == 0) continue;
    // A = H A H with H = I - 2 v v^T / v^T v.
    for (int j = 0; j < n; ++j) {
      long double s = 0;
      for (int i = k + 1; i < n; ++i) s += v[i] * a[i][j];
      s = 2 * s / vv;
      for (int i = k + 1; i < n; ++i) a[i][j] -= s * v[i];
    }
    for (int i = 0; i < n; ++i) {
      long double s = 0;
      for (int j = k + 1; j < n; ++j) s += a[i][j] * v[j];
      s = 2 * s / vv;
      for (int j = k + 1; j < n; ++j) a[i][j] -= s * v[j];
    }
    for (int i = k + 2; i < n; ++i) a[i][k] = 0;
  }
}

long double withSign(long double a, long double b) {
  return b >= 0 ? std::fabs(a) : -std::fabs(a);
}

// The eigenvalues of the upper Hessenberg a (destroyed): false when the iteration did not
// settle.
bool hessenbergEigenvalues(Square& a, int n, std::array<long double, kMaxOrder>& wr,
                           std::array<long double, kMaxOrder>& wi) {
  long double anorm = 0;
  for (int i = 0; i < n; ++i)
    for (int j = std::max(i - 1, 0); j < n; ++j) anorm += std::fabs(a[i][j]);
  int nn = n - 1;
  long double t = 0;
  while (nn >= 0) {
    int its = 0, l = 0;
    do {
      for (l = nn; l >= 1; --l) {
        long double s = std::fabs(a[l - 1][l - 1]) + std::fabs(a[l][l]);
        if (s == 0) s = anorm;
        if (std::fabs(a[l][l - 1]) + s == s) {
          a[l][l - 1] = 0;
          break;
        }
      }
      long double x = a[nn][nn];
      if (l == nn) {
        wr[nn] = x + t;
        wi[nn] = 0;
        --nn;
      } else {
        long double y = a[nn - 1][nn - 1];
        long double w = a[nn][nn - 1] * a[nn - 1][nn];
        if (l == nn - 1) {
          const long double p = 0.5L * (y - x);
          const long double q = p * p + w;
          long double z = std::sqrt(std::fabs(q));
          x += t;
          if (q >= 0) {
            z = p + withSign(z, p);
            wr[nn - 1] = wr[nn] = x + z;
            if (z != 0) wr[nn] = x - w / z;
            wi[nn - 1] = wi[nn] = 0;
          } else {
            wr[nn - 1] = wr[nn] = x + p;
            wi[nn - 1] = -z;
            wi[nn] = z;
          }
          nn -= 2;
        } else {
          // Repeated eigenvalues (a pair five times over) converge slowly: an exceptional shift
          // every tenth step, up to 200 steps.
          if (its == 200) return false;
          if (its % 10 == 0 && its > 0) {  // exceptional shifts
            t += x;
            for (int i = 0; i <= nn; ++i) a[i][i] -= x;
            const long double s = std::fabs(a[nn][nn - 1]) + std::fabs(a[nn - 1][nn - 2]);
            y = x = 0.75L * s;
            w = -0.4375L * s * s;
          }
          ++its;
          int m = nn - 2;
          long double p = 0, q = 0, r = 0, z = 0;
          for (; m >= l; --m) {
            z = a[m][m];
            r = x - z;
            const long double s0 = y - z;
            p = (r * s0 - w) / a[m + 1][m] + a[m][m + 1];
            q = a[m + 1][m + 1] - z - r - s0;
            r = a[m + 2][m + 1];
            const long double s = std::fabs(p) + std::fabs(q) + std::fabs(r);
            p /= s;
            q /= s;
            r /= s;
            if (m == l) break;
            const long double u = std::fabs(a[m][m - 1]) * (std::fabs(q) + std::fabs(r));
            const long double v = std::fabs(p) * (std::fabs(a[m - 1][m - 1]) + std::fabs(z) +
                                                  std::fabs(a[m + 1][m + 1]));
            if (u + v == v) break;
          }
          for (int i = m; i < nn - 1; ++i) {
            a[i + 2][i] = 0;
            if (i != m) a[i + 2][i - 1] = 0;
          }
          for (int k = m; k < nn; ++k) {
            if (k != m) {
              p = a[k][k - 1];
              q = a[k + 1][k - 1];
              r = 0;
              if (k + 1 != nn) r = a[k + 2][k - 1];
              x = std::fabs(p) + std::fabs(q) + std::fabs(r);
              if (x != 0) {
                p /= x;
                q /= x;
                r /= x;
              }
            }
            const long double s = withSign(std::sqrt(p * p + q * q + r * r), p);
            if (s == 0) continue;
            if (k == m) {
              if (l != m) a[k][k - 1] = -a[k][k - 1];
            } else {
              a[k][k - 1] = -s * x;
            }
            p += s;
            x = p / s;
            y = q / s;
            z = r / s;
            q /= p;
            r /= p;
            for (int j = k; j <= nn; ++j) {
              p = a[k][j] + q * a[k + 1][j];
              if (k + 1 != nn) {
                p += r * a[k + 2][j];
                a[k + 2][j] -= p * z;
              }
              a[k + 1][j] -= p * y;
              a[k][j] -= p * x;
            }
            const int mmin = nn < k + 3 ? nn : k + 3;
            for (int i = l; i <= mmin; ++i) {
              p = x * a[i][k] + y * a[i][k + 1];
              if (k + 1 != nn) {
                p += z * a[i][k + 2];
                a[i][k + 2] -= p * r;
              }
              a[i][k + 1] -= p * q;
              a[i][k] -= p;
            }
          }
        }
      }
    } while (l < nn - 1);
  }
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(wr[i]) || !std::isfinite(wi[i])) return false;
  return true;
}

}  // namespace

bool matrixEigenvalues(const Matrix& m, equation::RootList& out) {
  const int n = m.rows;
  out = equation::RootList{};
  if (n < 1 || n > kMaxOrder || m.cols != m.rows) return false;
  Square a{};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      a[i][j] = m.cells[i][j];
      if (!std::isfinite(a[i][j])) return false;
    }
  hessenberg(a, n);
  std::array<long double, kMaxOrder> wr{}, wi{};
  if (!hessenbergEigenvalues(a, n, wr, wi)) return false;
  for (int i = 0; i < n; ++i) out.roots[static_cast<std::size_t>(i)] = {wr[i], wi[i]};
  out.count = static_cast<std::uint8_t>(n);
  out.solved = true;
  return true;
}

}  // namespace exact::internal
