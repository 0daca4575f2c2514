// jordan/internal.h: record checks shared by the structure and the basis.
#pragma once

#include <cmath>

#include "base/matrix.h"

namespace jordan::internal {

// Square of order 1..20.
inline bool isSquare(const Matrix& m) {
  return m.rows == m.cols && m.rows >= 1 && m.rows <= kMaxOrder;
}

inline bool finiteCells(const Matrix& m) {
  for (int i = 1; i <= m.rowCount(); ++i)
    for (int j = 1; j <= m.colCount(); ++j)
      if (!std::isfinite(m.cell(i, j))) return false;
  return true;
}

}  // namespace jordan::internal
