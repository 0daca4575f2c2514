// The report as one JSON object. Every number is a decimal string of 18 significant digits
// (exact fractions where the exact analysis knows them), so that a JSON reader loses no digit;
// what is not known is null, what was refused is {"refused": message}.
#include <string>
#include <vector>

#include "shell/report.h"
#include "shell/report_internal.h"

namespace shell {
namespace {

using spectral::significantText;

std::string quoted(std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::string q = "\"";
  for (char c : s) {
    // Where plain char is signed, a byte from 0x80 up would be negative, pass the test for control
    // bytes and index hex out of range; the unsigned copy prevents this.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (b < 0x20 || b == 0x7f) {
      q += "\\u00";
      q += hex[b >> 4];
      q += hex[b & 15];
    } else {
      q += c;
    }
  }
  return q + "\"";
}

// For Real values only. Counts, indexes and exponents go through std::to_string instead and stand
// in the output as bare JSON numbers.
std::string number(Real x) {
  return quoted(significantText(x));
}

std::string boolean(bool b) {
  return b ? "true" : "false";
}

// Items must be finished JSON texts, since nothing is quoted or escaped here. An empty vector
// gives [].
template <class Item>
std::string array(const std::vector<Item>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
  return s + "]";
}

// Members in the order given: {"key": value, ...}; values are JSON texts already.
std::string object(const std::vector<std::pair<std::string, std::string>>& members) {
  // Only the keys are quoted here, so a caller that passes plain text as a value has to quote it
  // first. Repeated keys are not merged.
  std::string s = "{";
  for (std::size_t i = 0; i < members.size(); ++i)
    s += (i ? ", " : "") + quoted(members[i].first) + ": " + members[i].second;
  return s + "}";
}

// Cells count from 1, hence the inclusive bounds. The result is one inner array per matrix row,
// which for the Jordan basis means one vector each.
std::string rows(const Matrix& a) {
  std::vector<std::string> out;
  for (int i = 1; i <= a.rows; ++i) {
    std::vector<std::string> row;
    for (int j = 1; j <= a.cols; ++j) row.push_back(number(a.cell(i, j)));
    out.push_back(array(row));
  }
  return array(out);
}

std::string refused(const std::string& message) {
  return object({{"refused", quoted(message)}});
}

// A rational value is told apart by its text alone: 3/2 is a fraction, -4 an integer. The text
// must therefore be filled in before a rational entry gets here, as exactPart does.
std::string exactnessName(spectral::Exactness x, const std::string& exactValue) {
  switch (x) {
    case spectral::Exactness::rational:
      return exactValue.find('/') == std::string::npos ? "integer" : "fraction";
    case spectral::Exactness::algebraic:
      return "algebraic";
    default:
      return "numeric";
  }
}

// One entry of "eigenvalues": the value, its multiplicity and what is known of it.
std::string eigenvalue(const Report& r, Real re, Real im, int multiplicity, spectral::Exactness x,
                       int factor, Real bound, const std::string& exactValue) {
  const bool known = x != spectral::Exactness::numeric;
  // Coefficients run from x^d down to the constant, so there are d + 1 of them: x^2 - 2 is stored
  // as 1, 0, -2 and gives degree 2. The index is tested before the access, and one outside the
  // list gives 0; a negative one becomes huge in the cast and fails the same test.
  const int degree =
      known && static_cast<std::size_t>(factor) < r.factors.size()
          ? static_cast<int>(r.factors[static_cast<std::size_t>(factor)].coefficients.size()) - 1
          : 0;
  return object({
      {"re", number(re)},
      {"im", number(im)},
      {"multiplicity", std::to_string(multiplicity)},
      {"kind", quoted(exactnessName(x, exactValue))},
      {"exact", exactValue.empty() ? "null" : quoted(exactValue)},
      {"degree", known ? std::to_string(degree) : "null"},
      {"factor", known ? std::to_string(factor) : "null"},
      {"error_bound", known ? quoted(boundText(bound)) : "null"},
  });
}

// The exact coefficients are stored highest power first, the numeric ones by power. For degree 3,
// k = 3 reads exactCoefficients[0] or coef[3], and k = 0 reads exactCoefficients[3] or coef[0], so
// both come out from the highest power down.
std::string charPolynomial(const Report& r) {
  std::vector<std::string> c;
  for (int k = r.charPolynomial.degree; k >= 0; --k)
    c.push_back(
        r.exact ? quoted(r.exactCoefficients[static_cast<std::size_t>(r.charPolynomial.degree - k)])
                : number(r.charPolynomial.coef[static_cast<std::size_t>(k)]));
  return array(c);
}

// The "factor" number of an eigenvalue is a position in this array, so the order of r.factors must
// be kept.
std::string factors(const Report& r) {
  if (!r.exact) return "null";
  std::vector<std::string> out;
  for (const Report::Factor& f : r.factors) {
    std::vector<std::string> c;
    for (const std::string& t : f.coefficients) c.push_back(quoted(t));
    out.push_back(
        object({{"coefficients", array(c)}, {"exponent", std::to_string(f.multiplicity)}}));
  }
  return array(out);
}

// Real entries come first, then the complex ones. The position in this array is the index that the
// Jordan blocks, the eigenvectors and the checks refer to, and the minimal polynomial exponents
// follow the same order.
std::string eigenvalues(const Report& r) {
  const spectral::EigenvalueList& l = r.eigenvalues;
  std::vector<std::string> out;
  for (int k = 0; k < l.realCount; ++k) {
    const spectral::RealEigenvalue& e = l.real[static_cast<std::size_t>(k)];
    out.push_back(eigenvalue(r, e.value, 0, e.multiplicity, e.exactness, e.factor, e.errorBound,
                             r.exactValues[static_cast<std::size_t>(k)]));
  }
  for (int k = 0; k < l.complexCount; ++k) {
    const spectral::ComplexEigenvalue& c = l.complex[static_cast<std::size_t>(k)];
    out.push_back(
        eigenvalue(r, c.re, c.im, c.multiplicity, c.exactness, c.factor, c.errorBound, {}));
  }
  return array(out);
}

// The eigenspaces were computed for the real entries in list order, so i is also the eigenvalue's
// index. Complex entries have no vectors here.
std::string eigenvectors(const Report& r) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < r.eigenspaces.size(); ++i) {
    const spectral::EigenspaceBasis& b = r.eigenspaces[i];
    std::vector<std::string> vectors;
    for (int p = 0; p < b.dimension; ++p) {
      std::vector<std::string> v;
      for (int j = 0; j < b.components; ++j)
        v.push_back(number(b.vectors[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)]));
      vectors.push_back(array(v));
    }
    out.push_back(object({{"eigenvalue", std::to_string(i)}, {"vectors", array(vectors)}}));
  }
  return array(out);
}

std::string jordanForm(const Report& r) {
  if (!r.jordanOk) return refused(r.jordanRefusal);
  std::vector<std::string> blocks;
  // A real eigenvalue with one block of size 2 and one of size 1 gives two entries with the same
  // index, the larger first.
  for (const JordanBlock& b : jordanBlocks(r))
    blocks.push_back(
        object({{"eigenvalue", std::to_string(b.eigenvalue)}, {"size", std::to_string(b.size)}}));
  return object({{"blocks", array(blocks)}, {"matrix", rows(r.jordanForm)}});
}

// The residuals form one flat list, each labelled with its eigenvalue and its place in that
// eigenvalue's "vectors": eigenspaces of dimension 2 and 1 give the pairs 0,0 then 0,1 then 1,0.
std::string checks(const Report& r) {
  std::vector<std::string> vectors;
  for (std::size_t i = 0; i < r.eigenvectorChecks.size(); ++i)
    for (std::size_t p = 0; p < r.eigenvectorChecks[i].size(); ++p)
      vectors.push_back(object({{"eigenvalue", std::to_string(i)},
                                {"vector", std::to_string(p)},
                                {"residual", quoted(boundText(r.eigenvectorChecks[i][p]))}}));
  // The check fields start at 0 and stay so when nothing was computed; null keeps that from
  // reading as a perfect result.
  return object({
      {"inverse", r.invertible ? quoted(boundText(r.inverseCheck)) : "null"},
      {"eigenvectors", array(vectors)},
      {"jordan_basis", r.basisOk ? quoted(boundText(r.basisCheck)) : "null"},
  });
}

}  // namespace

// Only reads the report, whose analysis must be complete. Parts that were not obtained are chosen
// away by their flags, so an inverse or basis without its flag is never written as a matrix. The
// caller adds the line end and, for several names, the enclosing array.
std::string reportJson(const Report& r) {
  std::vector<std::string> exponents;
  // With an incomplete eigenvalue list the exponents were not computed; the vector then stays
  // empty and null is written in its place.
  if (r.minimalKnown)
    for (int k = 0; k < r.eigenvalues.count() && k < spectral::kMaxReal; ++k)
      exponents.push_back(std::to_string(r.minimalExponents[static_cast<std::size_t>(k)]));
  return object({
      {"source", quoted(r.source)},
      {"order", std::to_string(r.m.rows)},
      {"matrix", rows(r.m)},
      {"determinant", number(r.determinant)},
      {"rank", std::to_string(r.rank)},
      {"inverse", r.invertible ? rows(r.inverse) : "null"},
      {"singular", boolean(!r.invertible)},
      {"triangular", rows(r.triangular)},
      {"exact", boolean(r.exact)},
      {"charpoly", charPolynomial(r)},
      {"charpoly_factors", factors(r)},
      {"eigenvalues", eigenvalues(r)},
      {"incomplete", boolean(r.eigenvalues.incomplete)},
      {"minimal_polynomial_exponents", r.minimalKnown ? array(exponents) : "null"},
      {"diagonalizable", r.minimalKnown ? boolean(r.diagonalizable) : "null"},
      {"eigenvectors", eigenvectors(r)},
      {"jordan", jordanForm(r)},
      {"basis", r.basisOk ? rows(r.basis) : refused(r.basisRefusal)},
      {"checks", checks(r)},
  });
}

}  // namespace shell
