// shell/report.h: the whole analysis of one matrix as one report, in text or as one JSON
// object: the results of all the operations on M computed by the chain the result screens use,
// what is exact and what is numeric with its error bound, and checks of the results against M.
// `mcalc --report` writes it for matrix files or rows on standard input; Alt+R prints it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/matrix.h"
#include "base/real.h"
#include "jordan/jordan.h"
#include "spectral/spectral.h"

namespace shell {

struct Report {
  std::string source;  // the file name, or "standard input"
  Matrix m;
  Real determinant = 0;
  int rank = 0;
  bool invertible = false;
  Matrix inverse;
  Matrix triangular;  // with the pivot rule of M's layout
  spectral::Polynomial charPolynomial;

  // The exact analysis (empty when it did not take M): the coefficients of the characteristic
  // polynomial from x^n down and its irreducible factors over Q, monic, from x^d down, each
  // coefficient an integer or p/q text.
  bool exact = false;
  std::vector<std::string> exactCoefficients;
  struct Factor {
    std::vector<std::string> coefficients;
    int multiplicity = 0;
  };
  std::vector<Factor> factors;

  spectral::EigenvalueList eigenvalues;
  // The exact value of each real entry of a rational eigenvalue (empty for the others).
  std::vector<std::string> exactValues;

  bool minimalKnown = false;  // false for an incomplete list
  spectral::Exponents minimalExponents{};
  bool diagonalizable = false;

  std::vector<spectral::EigenspaceBasis> eigenspaces;  // one per real entry
  // |M v - lambda v| / (|M| |v|) per vector of each eigenspace.
  std::vector<std::vector<Real>> eigenvectorChecks;

  bool jordanOk = false;
  std::string jordanRefusal;
  jordan::JordanStructure structure;
  Matrix jordanForm;
  bool basisOk = false;
  std::string basisRefusal;
  Matrix basis;  // one vector per row

  Real inverseCheck = 0;  // |M M^-1 - I|
  Real basisCheck = 0;    // |M Q - Q J| / (|M| |Q|), Q the basis vectors as columns
};

// The chain of the result screens on m (square, order 2..20): every number in the report is
// the one the screens show. Norms are the largest absolute row sum (for a vector, the largest
// absolute component).
std::unique_ptr<Report> analyseForReport(const Matrix& m, std::string_view source);

// The report as ASCII text with LF line ends, wrapped to `width` columns where it can be.
std::string reportText(const Report& r, int width);
// The report as one JSON object (no line end after it); every number is a decimal string.
std::string reportJson(const Report& r);

// mcalc --report NAME... [--json]: one report per name ("-" for rows on standard input) on
// standard output. Returns the exit code: 0 when every matrix was analysed, 2 when one was
// refused (one line on standard error for it; the others are still reported), 1 when standard
// output could not be written (what was written of the failed report is taken back where the
// output is a file).
int runReports(const std::vector<std::string>& names, bool json);

}  // namespace shell
