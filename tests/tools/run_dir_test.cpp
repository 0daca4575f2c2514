/*
 * Compiles the shipped data sources once into an in-memory map from file name to bytes, then
 * checks that map from several sides. The tests look at names and sizes, at equality with the
 * built directory, at the sample matrices against their catalog, and at the attributes of the
 * monochrome help pages. The map, the error list and the success flag are shared by the suite and
 * only read after setup. The contract test damages copies of pictures, so the order of the tests
 * does not matter.
 */
#include "datagen/run_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "base/matrix.h"
#include "datagen/contracts.h"
#include "datagen/picture.h"

namespace datagen {
namespace {

// The shipped sources, compiled once for every test here.
class RunDir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new FileSet;
    // The result is only stored here; EverySourceCompiles asserts it and prints the collected
    // errors one by one.
    ok_ = buildRunFiles(MCALC_DATA_DIR, *files_, diag_);
  }
  static void TearDownTestSuite() { delete files_; }

  // Turns a compiled file back into a Picture so that a test can alter it. Both halves receive the
  // same bytes, which is enough because checkPictureContract reads only `colour`. An unknown name
  // makes at() throw.
  static Picture picture(const std::string& name) {
    Picture p;
    const auto& bytes = files_->at(name);
    std::copy(bytes.begin(), bytes.end(), p.colour.begin());
    p.mono = p.colour;
    return p;
  }

  static inline FileSet* files_ = nullptr;
  static inline Diagnostics diag_;
  static inline bool ok_ = false;
};

TEST_F(RunDir, EverySourceCompiles) {
  EXPECT_TRUE(ok_);
  for (const std::string& e : diag_.errors) ADD_FAILURE() << e;
}

TEST_F(RunDir, HoldsEveryFileOfTheProgramInItsSize) {
  // A checklist: matched names are erased below, and whatever remains is reported as missing. A
  // screen is 80 x 25 cells of two bytes, so 4000 bytes; MATRICES.ERR is five records of ten
  // bytes, so 50.
  std::map<std::string, std::size_t> sizes = {
      {"ESFARELA", 4000},   {"EXPLODE", 4000},  {"IMPLODE", 4000},   {"ZOR.DTA", 4},
      {"MATRICES.ERR", 50}, {"LINALG.ERR", 30}, {"EQUATION.ERR", 60}};
  for (int n = 0; n <= 5; ++n) sizes["SCREEN" + std::to_string(n)] = 4000;
  for (int n = 1; n <= 13; ++n) {
    sizes["INFO" + std::to_string(n)] = 4000;
    sizes["INFO" + std::to_string(n) + ".SCR"] = 4000;
  }
  int matrices = 0;
  for (const auto& [name, bytes] : *files_) {
    // The length test comes first because size() - 4 would wrap around for a shorter name such as
    // "MAT".
    if (name.size() > 4 && name.substr(name.size() - 4) == ".MAT") {
      ++matrices;
      EXPECT_EQ(bytes.size(), 4202u) << name;
      continue;
    }
    // These two texts grow with the number of samples, so they have no fixed size to compare.
    if (name == "INDICE" || name == "MAT") continue;
    // This must stop the test before sizes[name] is used, since operator[] would insert an unknown
    // name with size 0.
    ASSERT_TRUE(sizes.count(name)) << "unexpected file " << name;
    EXPECT_EQ(bytes.size(), sizes[name]) << name;
    sizes.erase(name);
  }
  for (const auto& [name, size] : sizes) ADD_FAILURE() << "missing " << name;
  EXPECT_GE(matrices, 6);
}

TEST_F(RunDir, TheBuiltDirectoryMatchesTheSources) {
  for (const auto& [name, bytes] : *files_) {
    std::ifstream in(std::string(MCALC_RUN_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name << " is not in the run directory";
    // The stream buffer iterator delivers raw bytes; a formatted read would skip those that look
    // like white space.
    std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(onDisk, bytes) << name << " is stale";
  }
}

TEST_F(RunDir, SampleMatricesMatchTheirCatalogLines) {
  const auto& catalog = files_->at("MAT");
  std::string text(catalog.begin(), catalog.end());
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(start, end - start);
    // A line is the name padded to nine characters and five characters of size: "FOO       3x 3"
    // has the size " 3x 3" from index 9.
    ASSERT_EQ(line.size(), 14u) << line;
    std::string name = line.substr(0, line.find(' '));
    const auto& bytes = files_->at(name + ".MAT");
    Matrix m;
    // The span has a fixed extent, so the count given must equal kMatrixFileBytes, and the file
    // must really hold that many bytes.
    base::matrixFromBytes(std::span<const std::uint8_t, kMatrixFileBytes>(bytes.data(), 4202), m);
    char size[8];
    std::snprintf(size, sizeof size, "%2dx%2d", m.rows, m.cols);
    EXPECT_EQ(line.substr(9), size) << name;
    start = end + 2;
  }
  // EIGEN3 has the eigenvalues 1, 2, 3: trace 6 and determinant 6 hold exactly.
  Matrix m;
  base::matrixFromBytes(
      std::span<const std::uint8_t, kMatrixFileBytes>(files_->at("EIGEN3.MAT").data(), 4202), m);
  Real trace = m.cell(1, 1) + m.cell(2, 2) + m.cell(3, 3);
  Real det = m.cell(1, 1) * (m.cell(2, 2) * m.cell(3, 3) - m.cell(2, 3) * m.cell(3, 2)) -
             m.cell(1, 2) * (m.cell(2, 1) * m.cell(3, 3) - m.cell(2, 3) * m.cell(3, 1)) +
             m.cell(1, 3) * (m.cell(2, 1) * m.cell(3, 2) - m.cell(2, 2) * m.cell(3, 1));
  EXPECT_EQ(trace, 6);
  EXPECT_EQ(det, 6);
  // Lookups above catch a catalog line without its file; equal counts also catch a matrix file
  // without a line.
  EXPECT_EQ(lines, std::count_if(files_->begin(), files_->end(), [](const auto& f) {
              return f.first.find(".MAT") != std::string::npos;
            }));
}

TEST_F(RunDir, MonochromeHelpUsesOnlyGreyWhiteAndReverse) {
  // Grey on black, bright white on black, and black on grey.
  const std::set<int> plain = {0x07, 0x0F, 0x70};
  for (int n = 1; n <= 13; ++n) {
    std::string name = "INFO" + std::to_string(n);
    const auto& colour = files_->at(name);
    const auto& mono = files_->at(name + ".SCR");
    // Cells are byte pairs: the character at the even index, its attribute at the odd one.
    for (int i = 0; i < kImageBytes; i += 2) {
      ASSERT_EQ(colour[i], mono[i]) << name << " differs in its text";
      ASSERT_TRUE(plain.count(mono[i + 1])) << name << ".SCR byte " << i + 1;
    }
  }
}

TEST_F(RunDir, ContractFaultsAreCaught) {
  struct Case {
    const char* picture;
    int col, row;
    int charByte, attrByte;  // -1 leaves that byte
    const char* message;
  };
  // Each case changes one cell of a picture that passes. A text fault names where the text begins,
  // not the changed cell: altering column 20 of the key bar reports column 11.
  const Case cases[] = {
      {"SCREEN1", 20, 22, 'x', -1, "at column 11, row 22 the program expects"},
      {"SCREEN1", 40, 5, -1, 0x1F, "the matrix window (columns 11-69, rows 3-9) must be"},
      {"SCREEN3", 16, 14, 'X', -1, "at column 16, row 14 the program expects"},
      {"SCREEN4", 5, 8, 'a', -1, "the entry window (columns 5-70, rows 8-22)"},
      {"SCREEN2", 69, 20, -1, 0x17, "the result area (columns 11-69, rows 14-20)"},
      {"SCREEN0", 40, 25, 178, -1, "a block at column 40, row 25 is never shaded"},
      {"SCREEN0", 80, 24, 178, -1, "a block at column 80, row 24 is never shaded"},
      {"SCREEN0", 80, 10, 178, -1, "a block at column 80, row 10 would cast its shadow"},
      {"SCREEN0", 2, 2, -1, 178, "attribute 178 at column 2, row 2"},
  };
  for (const Case& c : cases) {
    Picture p = picture(c.picture);
    Diagnostics before;
    // The untouched picture must pass first, so that the failure below can only come from the
    // changed byte.
    ASSERT_TRUE(checkPictureContract(c.picture, p, before)) << c.picture;
    // Column 20, row 22 gives (21 * 80 + 19) * 2 = 3398.
    std::size_t at = static_cast<std::size_t>(((c.row - 1) * 80 + c.col - 1) * 2);
    if (c.charByte >= 0) p.colour[at] = static_cast<std::uint8_t>(c.charByte);
    if (c.attrByte >= 0) p.colour[at + 1] = static_cast<std::uint8_t>(c.attrByte);
    Diagnostics diag;
    EXPECT_FALSE(checkPictureContract(c.picture, p, diag)) << c.message;
    ASSERT_FALSE(diag.errors.empty()) << c.message;
    EXPECT_NE(diag.errors[0].find(c.message), std::string::npos) << diag.errors[0];
  }
  Picture page = picture("INFO4");
  // Blanking the slashes breaks "Page 4/13" but leaves "Esc" alone, hence exactly one error.
  for (std::size_t i = 0; i < page.colour.size(); i += 2)
    if (page.colour[i] == '/') page.colour[i] = ' ';
  Diagnostics diag;
  EXPECT_FALSE(checkPictureContract("INFO4", page, diag));
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_EQ(diag.errors[0], "INFO4: a help page names its number: \"Page 4/13\" is missing");
}

}  // namespace
}  // namespace datagen
