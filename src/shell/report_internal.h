// shell/report_internal.h: what the text and the JSON writers of the report share: the
// fraction of the rational view, error bounds rounded up, and the Jordan blocks in the order
// of the Jordan matrix.
#pragma once

#include <string>
#include <vector>

#include "base/real.h"
#include "shell/report.h"

namespace shell {

// The pieces one after another. (Appending piece by piece also keeps GCC 12 from a false
// -Wrestrict warning on "literal" + std::string.)
template <class... Pieces>
std::string join(const Pieces&... pieces) {
  std::string out;
  (out.append(pieces), ...);
  return out;
}

// The text the rational view shows for x when it is a fraction or an integer other than the
// decimal text of x (2 for 2.00000000001); empty otherwise.
std::string rationalView(Real x);

// b with three significant digits, rounded up so that it stays a bound ("1.09e-19"); "0".
// Also the form of the checks: their last bits say nothing.
std::string boundText(Real b);

// One block of the Jordan matrix: the eigenvalue index (real entries first, then the pairs)
// and the size (for a pair, the number of its 2 x 2 blocks on the diagonal).
struct JordanBlock {
  int eigenvalue = 0;
  int size = 0;
};
std::vector<JordanBlock> jordanBlocks(const Report& r);

}  // namespace shell
