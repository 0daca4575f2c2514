// jordan/jordan.h: the Jordan form of a square matrix: its block structure from the nullities
// of (M - lambda I)^t, the Jordan matrix (real 2 x 2 blocks for complex pairs), and a basis of
// chains of generalized eigenvectors in which M takes that form, listed on screen or printer.
// Computations allocate nothing and write into records owned by the caller.
#pragma once

#include <array>
#include <cstdint>

#include "base/display_settings.h"
#include "base/matrix.h"
#include "base/real.h"
#include "jordan/config.h"
#include "spectral/spectral.h"

namespace jordan {

using spectral::EigenvalueList;
using spectral::Exponents;

// One distinct real eigenvalue. blockCount is indexed by block size: blockCount[s] is the
// number of blocks of size s, written for s = 1..e (e the minimal-polynomial exponent); index 0
// is unused.
struct JordanEntry {
  Real value = 0;
  std::uint8_t root = 0;       // exact structures: the root index of the exact analysis
  std::uint8_t geometric = 0;  // nullity of M - lambda I
  std::array<std::uint8_t, kMaxOrder + 1> blockCount{};
};

// One complex pair re +- im i (im > 0): blockCount[s] complex blocks of size s, each written
// as s 2 x 2 blocks chained, for s = 1..e.
struct ComplexJordanEntry {
  Real re = 0;
  Real im = 0;
  std::uint8_t root = 0;  // the root index of the exact analysis
  std::array<std::uint8_t, kMaxOrder + 1> blockCount{};
};

// Entries 0..count-1, in the order of the real entries of the EigenvalueList; complexCount is
// the number of complex pairs. `exact`: the nullities are exact ranks over Q (the eigenvalue
// list was exact); the pairs then have their block counts too (complexEntries, in list order).
struct JordanStructure {
  std::array<JordanEntry, kMaxOrder> entries{};
  std::uint8_t totalGeometric = 0;
  std::uint8_t count = 0;
  bool exact = false;
  std::array<ComplexJordanEntry, kMaxOrder / 2> complexEntries{};
  std::uint8_t complexCount = 0;
};

enum class Refusal : std::uint8_t {
  none,
  // A complex pair whose multiplicity exceeds its exponent by 2 or more, on a list without
  // exact nullities: its blocks are not determined by those two numbers.
  complexPair,
  // The numbers do not describe a Jordan structure of M: a list that does not account for all n
  // eigenvalues, an exponent outside 1..multiplicity, nullities that do not rise at every step,
  // a block count that would be negative, or blocks that do not fill the multiplicity.
  inconsistent,
};

// Decides the block structure of m (square, order 1..20) from its eigenvalue list l and the
// minimal-polynomial exponents. s is written only when the result is Refusal::none.
Refusal analyseJordanBlocks(const Matrix& m, const EigenvalueList& l, const Exponents& exponents,
                            JordanStructure& s);

// The n x n Jordan matrix of a structure analyseJordanBlocks accepted: upper blocks of the real
// eigenvalues in list order, largest first, then the real blocks of the complex pairs.
Matrix buildJordanMatrix(const JordanStructure& s, int n, const EigenvalueList& l,
                         const Exponents& exponents);

// A vector of components 0..n-1.
using Vector = std::array<Real, kMaxOrder>;

// The smallest k >= 1 with every component of A^k v within epsChain of 0, or -1 when k would
// exceed the order of a (a component that is not a number never counts as zero).
std::int8_t chainHeight(const Matrix& a, const Vector& v);

// Which construction gave the basis.
enum class BasisSource : std::uint8_t {
  none,        // no basis: ok is false
  poolChoice,  // the chain tops chosen from pools of exact height, with backtracking
  filtration,  // the pool choice failed; chains along ker A, ker A^2, ... checked M Q = Q J
  exact,       // chains from the exact analysis: exact over Q for rational eigenvalues
};

// The basis related to the Jordan form: p.rows vectors of n components, one per row, chains by
// eigenvalue and block size as buildJordanMatrix orders the blocks, each chain from its
// eigenvector to its top (for a complex pair the real and imaginary parts of each vector). ok
// is false when no such basis was found, at once for complex pairs without exact nullities; p
// is then incomplete.
BasisSource buildJordanBasis(const Matrix& m, const JordanStructure& s, const Exponents& exponents,
                             Matrix& p, bool& ok);

// Whether buildJordanBasis can try: real eigenvalues only, or exact nullities behind the
// complex pairs. The screen refuses the others before any work.
inline bool basisPossible(const JordanStructure& s) {
  return s.complexCount == 0 || s.exact;
}

// Lists the rows of p as "(x1, x2, ...)" lines to settings.toScreen's target; on the screen in
// mode 1 a basis of 6 rows or more pauses after every 6 lines.
void showJordanBasis(const Matrix& p, const DisplaySettings& settings);

}  // namespace jordan
