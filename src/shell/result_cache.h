// shell/result_cache.h: everything computed about the current matrix M during one visit of the
// main menu, so that each result is computed once however often its screen opens. The menu
// allocates one record per visit; Alt+T and a result screen's F8 empty it when M changes.
#pragma once

#include <array>
#include <cstdint>

#include "base/matrix.h"
#include "base/real.h"
#include "jordan/jordan.h"
#include "spectral/spectral.h"

namespace shell {

// Slots shared by `computed` and `printed`. The power, the similar matrix, the eigenvectors
// and M itself keep no value: only whether they have been printed.
enum Slot : int {
  kSlotDetRank = 0,
  kSlotInverse = 1,
  kSlotTriangular = 2,
  kSlotEigenvalues = 3,
  kSlotCharPolynomial = 4,
  kSlotPower = 5,
  kSlotSimilar = 6,
  kSlotMinimal = 7,
  kSlotEigenvectors = 8,
  kSlotJordan = 9,
  kSlotJordanBasis = 10,
  kSlotMatrixM = 11,
};
constexpr int kSlotCount = 12;

struct ResultCache {
  std::array<bool, kSlotCount> computed{};
  std::array<bool, kSlotCount> printed{};
  Real detValue = 0;                        // slot 0
  std::uint8_t rankValue = 0;               // slot 0
  Matrix inverseMatrix;                     // slot 1, meaningful when invertible
  bool invertible = false;                  // slot 1
  Matrix triangularForm;                    // slot 2
  Matrix jordanForm;                        // slot 9; rows and cols those of M when the menu starts
  jordan::JordanStructure jordanStructure;  // slot 9: the blocks jordanForm and the basis rest on
  Matrix jordanBasis;                       // slot 10

  // The spectral results.
  spectral::EigenvalueList eigenvalueList;  // slot 3
  spectral::Polynomial charPolynomial;      // slot 4
  spectral::Exponents minimalExponents{};   // slot 7, by eigenvalue index

  // Forgets every result and every print: M has changed.
  void clear() {
    computed.fill(false);
    printed.fill(false);
  }
};

}  // namespace shell
