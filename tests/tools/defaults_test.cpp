/*
 * Compiles tables of default values into the bytes of four data files and checks both the results
 * and the error messages. The shipped table must give the expected bytes and numbers, with the
 * real records decoded again for comparison. Small faulty tables must be refused with a message
 * that names the line and, where one word is at fault, the column.
 */
#include "datagen/defaults.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "base/real.h"

namespace datagen {
namespace {

// Decodes whole records only: the loop stops when fewer than kRealBytes bytes are left, so a short
// tail is not read.
std::vector<Real> reals(const std::vector<std::uint8_t>& bytes) {
  std::vector<Real> out;
  for (std::size_t p = 0; p + base::kRealBytes <= bytes.size(); p += base::kRealBytes)
    out.push_back(base::realFromBytes(
        std::span<const std::uint8_t, base::kRealBytes>(bytes.data() + p, base::kRealBytes)));
  return out;
}

TEST(Defaults, TheShippedTableGivesTheProgramDefaults) {
  std::ifstream in(std::string(MCALC_DATA_DIR) + "/defaults.txt");
  std::stringstream text;
  text << in.rdbuf();
  FileSet files;
  Diagnostics diag;
  // The message is evaluated only on failure, so errors.front() is not called on an empty list
  // when the table compiles.
  ASSERT_TRUE(compileDefaults("defaults.txt", text.str(), files, diag)) << diag.errors.front();
  EXPECT_EQ(files["ZOR.DTA"], (std::vector<std::uint8_t>{4, 1, 80, 200}));
  EXPECT_EQ(reals(files["MATRICES.ERR"]),
            (std::vector<Real>{1e-10L, 1e-10L, 1e-10L, 1e-10L, 1e-8L}));
  EXPECT_EQ(reals(files["LINALG.ERR"]), (std::vector<Real>{1e-8L, 1e-4L, 1e-6L}));
  EXPECT_EQ(reals(files["EQUATION.ERR"]),
            (std::vector<Real>{1e-10L, 1e-10L, 1e-10L, 1e-6L, 1e-16L, 1e-10L}));
  // The contents were compared above by name; the size shows that no further file was produced.
  EXPECT_EQ(files.size(), 4u);
}

TEST(Defaults, FaultsAreReported) {
  const std::string rest =
      "MATRICES.ERR real 1 2 3 4 5\nLINALG.ERR real 1 2 3\nEQUATION.ERR real 1 2 3 4 5 6\n";
  struct Case {
    std::string source;
    const char* message;
  };
  // Columns count from 1: in "ZOR.DTA byte 4 2 80 200" the colour flag 2 is at column 16. A wrong
  // number of records or a wrong type belongs to the whole line, so those messages give no column.
  const Case cases[] = {
      {"ZOR.DTA byte 4 1 80\n" + rest, "d.txt:1: ZOR.DTA needs 4 records, 3 are given"},
      {"ZOR.DTA byte 4 2 80 200\n" + rest, "d.txt:1:16: the colour flag (byte 2) must be 0 or 1"},
      {"ZOR.DTA byte 4 1 256 200\n" + rest, "d.txt:1:18: record 3 of ZOR.DTA must be a whole"},
      {"ZOR.DTA real 4 1 80 200\n" + rest, "d.txt:1: ZOR.DTA holds byte records"},
      {"ZOR.DTA byte 4 1 80 200\n" + rest + "LINALG.ERR real 1 2 3\n",
       "d.txt:5:1: LINALG.ERR is already given on line 3"},
      {"ZOR.DTA byte 4 1 80 200\nMATRICES.ERR real 1 2 x 4 5\n"
       "LINALG.ERR real 1 2 3\nEQUATION.ERR real 1 2 3 4 5 6\n",
       "d.txt:2:23: record 3 of MATRICES.ERR must be a decimal number"},
      {"ZOR.DTA byte 4 1 80 200\nMATRICES.ERR real 1 2 3 4 5\nEQUATION.ERR real 1 2 3 4 5 6\n",
       "d.txt: LINALG.ERR is not given"},
      {"ZOR.DTA byte 4 1 80 200\nCONFIG.SYS byte 1\n" + rest, "d.txt:2:1: unknown data file"},
  };
  for (const Case& c : cases) {
    FileSet files;
    Diagnostics diag;
    EXPECT_FALSE(compileDefaults("d.txt", c.source, files, diag)) << c.source;
    ASSERT_FALSE(diag.errors.empty()) << c.source;
    // Only the start of the first error is compared, so a case may leave out the end of a long
    // message.
    EXPECT_EQ(diag.errors[0].substr(0, std::string(c.message).size()), c.message) << diag.errors[0];
  }
}

}  // namespace
}  // namespace datagen
