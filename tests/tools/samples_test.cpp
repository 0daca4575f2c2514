/*
 * Checks the path of a sample matrix from its text to the lists that name it. Single numbers are
 * parsed first, then whole sources are compiled into a Sample, with the wording and position of
 * the error messages compared. The catalog and the directory listing are then built from two
 * hand-made samples, without compiling any source.
 */
#include "datagen/samples.h"

#include <gtest/gtest.h>

namespace datagen {
namespace {

TEST(Samples, NumbersAndFractions) {
  struct Case {
    const char* text;
    Real value;
  };
  // The values are compared exactly, so a decimal must round to the same Real as the compiler's
  // own literal, and a fraction must equal the quotient of its two parts.
  const Case good[] = {{"7", 7},         {"-3", -3},
                       {"+2", 2},        {"2.5", 2.5L},
                       {".5", 0.5L},     {"5.", 5},
                       {"1e3", 1000},    {"2.5E-2", 0.025L},
                       {"3/4", 0.75L},   {"-1/3", -1.0L / 3},
                       {"1/-4", -0.25L}, {"0.86602540378443864676", 0.86602540378443864676L}};
  for (const Case& c : good) {
    // A start value that no case expects shows a parser that reports success without storing a
    // result.
    Real v = -99;
    EXPECT_TRUE(readNumber(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // Among these are spellings a C library parser would accept, such as "inf", "nan" and "0x10",
  // and "1e99999", which is too large for a Real.
  const char* bad[] = {"",   "-",   ".", "1/0",   "1..2", "1.2.3", "0x10", "inf",    "nan",
                       "1e", "1e+", "a", "1/2/3", "/2",   "3/",    "2,5",  "1e99999"};
  for (const char* text : bad) {
    Real v = 0;
    EXPECT_FALSE(readNumber(text, v)) << text;
  }
}

TEST(Samples, RowsBecomeAMatrix) {
  // Mixes LF and CR LF line ends, blank lines, comments, indentation and fractions; none of them
  // may shift a row or column.
  const char* source =
      "# a comment\n"
      "\n"
      "  1   1/3  -2   # the first row\n"
      "0.5   0    1e2\n"
      "\r\n"
      " -7   2/4   3\r\n";
  Sample s;
  Diagnostics diag;
  ASSERT_TRUE(compileSample("m.txt", "ABC", source, s, diag)) << diag.errors.front();
  EXPECT_EQ(s.name, "ABC");
  EXPECT_EQ(s.matrix.rows, 3);
  EXPECT_EQ(s.matrix.cols, 3);
  const Real want[3][3] = {{1, 1.0L / 3, -2}, {0.5L, 0, 100}, {-7, 0.5L, 3}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.matrix.cell(i, j), want[i - 1][j - 1]) << i << j;
  // Cells outside the 3 x 3 matrix must remain zero.
  EXPECT_EQ(s.matrix.cell(1, 4), 0);
  EXPECT_EQ(s.matrix.cell(4, 1), 0);
}

TEST(Samples, FaultsAreReported) {
  struct Case {
    const char* name;
    const char* source;
    const char* message;
  };
  // A fault in one row or number carries its line, while a fault of the whole matrix or its name
  // carries only the file.
  const Case cases[] = {
      {"A", "1 2\n3\n", "m.txt:2: this row has 1 numbers, the row on line 1 has 2"},
      {"A", "1 2 3\n4 5 6\n", "m.txt: the matrix is 2 x 3; samples are square, of order 2 to 20"},
      {"A", "5\n", "m.txt: the matrix is 1 x 1"},
      {"A", "# nothing\n", "m.txt: the matrix is 0 x 0"},
      {"A", "1 2\n3 1/0\n", "m.txt:2:3: '1/0' is not a number"},
      {"TOOLONGNAME", "1 0\n0 1\n", "m.txt: the matrix name 'TOOLONGNAME' must be"},
      {"A.B", "1 0\n0 1\n", "m.txt: the matrix name 'A.B' must be"},
  };
  for (const Case& c : cases) {
    Sample s;
    Diagnostics diag;
    EXPECT_FALSE(compileSample("m.txt", c.name, c.source, s, diag)) << c.source;
    ASSERT_FALSE(diag.errors.empty()) << c.source;
    // Only the beginning is compared, so a case may leave out the end of a long message.
    EXPECT_EQ(diag.errors[0].substr(0, std::string(c.message).size()), c.message) << diag.errors[0];
  }
  std::string big;
  for (int i = 0; i < 21; ++i) big += "1\n";
  Sample s;
  Diagnostics diag;
  EXPECT_FALSE(compileSample("m.txt", "BIG", big, s, diag));
  EXPECT_EQ(diag.errors[0], "m.txt:21: more than 20 rows");
}

std::vector<Sample> twoSamples() {
  // BAR is 12 x 13 on purpose: the list functions take sizes as given, and two-digit numbers test
  // the column widths.
  Sample foo{"FOO", {}}, bar{"BAR", {}};
  foo.matrix.rows = foo.matrix.cols = 3;
  bar.matrix.rows = 12;
  bar.matrix.cols = 13;
  return {foo, bar};
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // After the loop `start` lies just behind the last CR LF, so any text without a line end leaves
  // it short of the size.
  EXPECT_EQ(start, text.size()) << "the last line has no CR LF";
  return lines;
}

TEST(Samples, CatalogLinesHoldNameAndSize) {
  EXPECT_EQ(catalogText(twoSamples()), "FOO       3x 3\r\nBAR      12x13\r\n");
  EXPECT_EQ(catalogText({}), "");
}

TEST(Samples, ListingIsFoundByTheCatalogRule) {
  // The catalog builder takes a line as a matrix file when "MAT" stands in its first 13
  // characters, and the name from its first 8.
  std::vector<std::string> names;
  int lines = 0;
  for (const std::string& line : crlfLines(indiceText(twoSamples()))) {
    ++lines;
    if (line.substr(0, 13).find("MAT") == std::string::npos) continue;
    // The name keeps its padding, which is why the expected names are eight characters long.
    names.push_back(line.substr(0, 8));
    EXPECT_EQ(line.substr(8, 4), " MAT") << line;
    // 4,202 is the size in bytes of a matrix file.
    EXPECT_NE(line.find(" 4,202 "), std::string::npos) << line;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FOO     ", "BAR     "}));
  EXPECT_GT(lines, 6);  // volume, directory and summary lines around them
}

}  // namespace
}  // namespace datagen
