// Eigenvectors: a basis of each real eigenspace as the linear-system solver delivers it, shown
// as parenthesised component lists wrapped to the line width, with a pause after each vector
// on the screen.
#include <string>

#include "exact/exact.h"
#include "matrix/solver.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/glyphs.h"
#include "screen/number_text.h"
#include "spectral/internal.h"
#include "spectral/spectral.h"

namespace spectral {
namespace {

using namespace screen::glyph;

constexpr int kLargeFrom = 6;  // orders from here on use the second screen layout

// Component text in the common width; a width of 0 (a component beyond the size limit) gives
// the scientific text.
std::string componentText(Real x, int w, int d, bool rational) {
  if (rational) return screen::numberText(x, w, d);
  if (w == 0) return screen::scientificText(x);
  return screen::decimalText(x, w, d);
}

}  // namespace

// Solves (m - lambda I)x = 0 as a square system of m.cols equations, so the basis spans the
// solver's free directions. For m = [2 1; 0 2] and lambda = 2 the augmented rows are [0 1 | 0] and
// [0 0 | 0], which leave x1 free and give dimension 1.
EigenspaceBasis computeEigenspace(const Matrix& m, Real lambda) {
  EigenspaceBasis b;
  const int rows = m.rows > kMaxOrder ? kMaxOrder : m.rows;
  const int cols = m.cols > kMaxOrder ? kMaxOrder : m.cols;
  b.components = static_cast<std::uint8_t>(cols);
  Matrix s;
  s.rows = static_cast<std::uint8_t>(cols);
  s.cols = static_cast<std::uint8_t>(cols + 1);
  for (int i = 1; i <= cols; ++i) {
    for (int j = 1; j <= cols; ++j) {
      // With fewer rows than columns the missing rows count as zeros, and their diagonal still
      // receives -lambda.
      const Real x = i <= rows ? m.cell(i, j) : 0;
      s.cell(i, j) = i == j ? x - lambda : x;
    }
    s.cell(i, cols + 1) = 0;
  }
  const matrix::LinearSolution x = matrix::solveLinearSystem(s);
  // The dimension stays 0 here, while components already holds the column count.
  if (x.inconsistent) return b;
  const int dim = x.basis.rows > kMaxOrder ? kMaxOrder : x.basis.rows;
  b.dimension = static_cast<std::uint8_t>(dim);
  for (int p = 0; p < dim; ++p)
    for (int j = 0; j < cols; ++j) b.vectors[p][j] = x.basis.cell(p + 1, j + 1);
  return b;
}

// index is 0-based into l.real. For an exact list, e.root is the position of the root in the
// analysis of the matrix, so l must have been computed from this same m. Without an analysis the
// numeric value of the entry goes to the linear solver instead; an index out of range gives a
// default basis.
EigenspaceBasis computeEigenspace(const Matrix& m, const EigenvalueList& l, int index) {
  if (index < 0 || index >= l.realCount || index >= kMaxReal) return EigenspaceBasis{};
  const RealEigenvalue& e = l.real[static_cast<std::size_t>(index)];
  const exact::Analysis* s = l.exact ? exact::analysisOf(m) : nullptr;
  if (!s) return computeEigenspace(m, e.value);
  EigenspaceBasis b;
  b.components = static_cast<std::uint8_t>(s->order());
  exact::Vectors v{};
  b.dimension = static_cast<std::uint8_t>(s->eigenspace(e.root, v));
  for (int p = 0; p < b.dimension; ++p)
    for (int j = 0; j < s->order(); ++j) b.vectors[p][j] = v[p][j];
  return b;
}

// Shows the prompt below a vector, waits, then selects and clears the vector window for the next
// one. With last set it writes the closing line and returns at once, leaving the vector visible
// and the prompt window selected.
void eigenvectorPause(bool last, int power) {
  const bool large = power >= kLargeFrom;
  platform::setColours(7, 0);
  if (large)
    platform::setWindow(11, 11, 70, 20);
  else
    platform::setWindow(11, 22, 70, 22);
  if (last) {
    if (large) {
      platform::gotoXY(1, 10);
      platform::write(std::string(1, kBottomLeft) + std::string(57, kHorizontal) + kBottomRight);
    } else {
      platform::write("   F3: New matrix     F4: Rational format    F7: Back     ");
    }
    return;
  }
  if (large) {
    platform::gotoXY(17, 10);
    platform::write(" Press any key to continue ");
  } else {
    platform::write("                Press any key to continue                 ");
  }
  platform::waitForAnyKey();
  if (large) {
    platform::setWindow(12, 14, 68, 19);
  } else {
    // The prompt switched to colours 7 on 0; the small layout draws its vectors in 2 on 7, whereas
    // the large one keeps 7 on 0 throughout.
    platform::setColours(2, 7);
    platform::setWindow(11, 17, 68, 19);
  }
  platform::clearWindow();
  if (power <= 12) platform::lineEnd();
}

void showEigenspace(const EigenspaceBasis& b, Real lambda, const DisplaySettings& s) {
  const bool toScreen = s.toScreen;
  const bool large = s.power >= kLargeFrom;
  const std::string lambdaText = internal::displayText(lambda, s.rational);
  if (s.mode == 1) {
    if (large) {
      platform::setWindow(12, 12, 68, 19);
      platform::setColours(7, 0);
    } else {
      platform::setWindow(12, 14, 68, 19);
      platform::setColours(2, 7);
    }
    platform::clearWindow();
  }
  const std::string dim = std::to_string(b.dimension);
  platform::emitLineEnd(toScreen);
  if (toScreen)
    platform::write(std::string(" [ ") + kAlpha + " = " + lambdaText + " | dim = " + dim + " ] ");
  else
    platform::printerWrite("[ x = " + lambdaText + " | dim = " + dim + " ] ");
  platform::emitLineEnd(toScreen);
  platform::emitLineEnd(toScreen);

  const int dimension = b.dimension > kMaxOrder ? kMaxOrder : b.dimension;
  const int components = b.components > kMaxOrder ? kMaxOrder : b.components;
  // The whole basis is laid out as one matrix, so a single w and d serve every vector shown.
  Matrix v;
  v.rows = static_cast<std::uint8_t>(dimension);
  v.cols = static_cast<std::uint8_t>(components);
  for (int p = 0; p < dimension; ++p)
    for (int j = 0; j < components; ++j) v.cell(p + 1, j + 1) = b.vectors[p][j];
  const screen::Layout layout = screen::columnLayout(v);
  const int d = layout.d;
  const int w = s.rational ? screen::trimColumns(v, layout.w, d) : layout.w;

  // The vector window starts below the heading, so clearing it between vectors leaves the heading
  // in place.
  if (s.mode == 1) {
    if (large)
      platform::setWindow(12, 14, 68, 19);
    else
      platform::setWindow(12, 17, 68, 19);
    platform::clearWindow();
    if (s.power <= 12) platform::lineEnd();
  }
  for (int p = 0; p < dimension; ++p) {
    platform::emit(toScreen, "          (");
    // Ten blanks and the parenthesis make 11 columns, matched by the 11 blanks of a continuation
    // line. Each component adds its width plus one for the comma or closing parenthesis: with
    // width 10 and lineWidth 57, col runs 11, 22, 33, 44, 55, and the fifth component wraps
    // because 55 + 11 > 57.
    int col = 11;
    int wraps = 0;
    for (int j = 0; j < components; ++j) {
      const std::string text = componentText(b.vectors[p][j], w, d, s.rational);
      const int width = static_cast<int>(text.size());
      // A component wider than the line still goes on a line of its own: the test only wraps
      // a line that holds something already.
      if (col + width + 1 > s.lineWidth && col > 11) {
        col = 11;
        platform::emitLineEnd(toScreen);
        if (toScreen) {
          ++wraps;
          // A pageLines of 0 turns paging off and also keeps the remainder from dividing by zero.
          // With 3, the pause comes before the fourth line of a vector.
          if (s.pageLines > 0 && wraps % s.pageLines == 0) {
            platform::write("Press any key to continue.");
            platform::waitForAnyKey();
          }
        }
        platform::emit(toScreen, "           ");
      }
      platform::emit(toScreen, text);
      col += width + 1;
      if (j < components - 1) platform::emit(toScreen, ",");
    }
    platform::emit(toScreen, ")");
    platform::emitLineEnd(toScreen);
    // Only the final vector of the last group ends without a wait: for dimension 2 with lastGroup
    // set, the first vector waits for a key and the second does not.
    if (s.mode == 1 && toScreen) eigenvectorPause(s.lastGroup && p == dimension - 1, s.power);
  }
  if (!toScreen) platform::printerLineEnd();
}

}  // namespace spectral
