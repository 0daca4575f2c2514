#include "catalog/catalog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/catalog_format.h"
#include "base/file_io.h"
#include "base/matrix_file.h"
#include "test_support.h"

namespace {

using testing_support::ScratchDir;

std::string contents(const std::string& name) {
  const std::vector<std::uint8_t> b = ScratchDir::readBytes(name);
  return std::string(b.begin(), b.end());
}

// Only the shape is set, since the catalog shows nothing else of a matrix. Both numbers are
// narrowed to a byte, so they must lie in 0..255.
Matrix shaped(int rows, int cols) {
  Matrix m;
  m.rows = static_cast<std::uint8_t>(rows);
  m.cols = static_cast<std::uint8_t>(cols);
  return m;
}

// ASSERT_TRUE needs a function returning void and leaves only this helper: after a failed write
// the calling test is marked failed but runs on.
void writeMatrix(const std::string& file, int rows, int cols) {
  ASSERT_TRUE(base::writeMatrixFile(file, shaped(rows, cols)));
}

// The lines of a DOS DIR listing around the given entry lines.
std::string dirListing(const std::vector<std::string>& entries) {
  // MATRICES here and C:\MAT below both contain "MAT", but beyond the first 13 characters, so
  // these heading lines must not be taken for matrix files.
  std::string text = "\r\n Volume in drive C is MATRICES\r\n Volume Serial Number is 1A2B-3C4D\r\n";
  text += " Directory of C:\\MAT\r\n\r\n";
  for (const std::string& e : entries) text += e + "\r\n";
  text += "        2 file(s)          8,404 bytes\r\n";
  text += "                     1,048,576 bytes free\r\n";
  return text;
}

struct Outcome {
  int code;
  std::string console, errors;
};

// The streams are temporary files outside the scratch directory, so capturing adds no entry there.
// The builder runs while r is initialised; only then are both streams rewound and read back.
Outcome runBuilder() {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome r{catalog::buildCatalog(out, err), {}, {}};
  for (auto [f, text] : {std::pair{out, &r.console}, std::pair{err, &r.errors}}) {
    std::rewind(f);
    // c is an int so that EOF stays distinct from a byte 0xFF.
    for (int c; (c = std::getc(f)) != EOF;) *text += static_cast<char>(c);
    std::fclose(f);
  }
  return r;
}

// GoogleTest constructs a new fixture for each test, so dir_ gives each one its own directory and
// no files carry over.
class Builder : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

TEST_F(Builder, DirectoryListingBecomesTheCatalog) {
  writeMatrix("FOO.MAT", 3, 3);
  writeMatrix("BAR.MAT", 12, 13);
  ASSERT_TRUE(base::replaceFile("INDICE", dirListing({"FOO      MAT     4,202 05-20-94  10:00a",
                                                      "BAR      MAT     4,202 05-20-94  10:01a"})));
  const Outcome r = runBuilder();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, "\nReading file FOO     .MAT\nReading file BAR     .MAT\n");
  EXPECT_EQ(r.errors, "");
  // A line is the name padded to 8, a blank, then rows and columns each padded to 2: 14 characters
  // before CR LF. Entries keep the order of the listing, FOO before BAR.
  EXPECT_EQ(contents("MAT"), "FOO       3x 3\r\nBAR      12x13\r\n");
}

TEST_F(Builder, MissingListingLeavesTheCatalogAlone) {
  ASSERT_TRUE(base::replaceFile("MAT", "OLD       2x 2\r\n"));
  for (int kind = 0; kind < 3; ++kind) {
    // Clears what the previous round made, since mkfifo and mkdir fail on an existing name. Round
    // 0 has no INDICE, round 1 a FIFO, round 2 a directory.
    std::filesystem::remove_all("INDICE");
    if (kind == 1) {
      ASSERT_EQ(::mkfifo("INDICE", 0600), 0);  // never waited on
    } else if (kind == 2) {
      ASSERT_EQ(::mkdir("INDICE", 0700), 0);
    }
    const Outcome r = runBuilder();
    EXPECT_EQ(r.code, 0) << kind;
    EXPECT_EQ(r.console, "*** ERROR: File not found (INDICE) ***\n") << kind;
    EXPECT_EQ(contents("MAT"), "OLD       2x 2\r\n") << kind;
  }
}

// Unlike a missing listing, an empty one counts as valid input: the old catalog is replaced by a
// file of zero bytes.
TEST_F(Builder, EmptyListingMakesAnEmptyCatalog) {
  ASSERT_TRUE(base::replaceFile("INDICE", ""));
  ASSERT_TRUE(base::replaceFile("MAT", "OLD       2x 2\r\n"));
  const Outcome r = runBuilder();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, "\n");
  EXPECT_TRUE(std::filesystem::is_regular_file("MAT"));
  EXPECT_EQ(contents("MAT"), "");
}

// 120 matrix lines: 100 entries, and the files of the last 20 are never opened (they are
// missing, which would stop the run).
TEST_F(Builder, OnlyTheFirst100MatrixLinesBecomeEntries) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 120; ++k) {
    std::string name = "M" + std::to_string(k);
    // k % 19 runs from 0 to 18, so the orders stay within 2..20: M1 is 3 x 3, and M100 is 7 x 7
    // because 100 % 19 is 5.
    if (k <= 100) writeMatrix(name + ".MAT", 2 + k % 19, 2 + k % 19);
    // Padding the name to 9 puts MAT in characters 10 to 12, inside the 13 that are searched.
    lines.push_back(name + std::string(9 - name.size(), ' ') + "MAT     4,202 05-20-94  10:00a");
  }
  ASSERT_TRUE(base::replaceFile("INDICE", dirListing(lines)));
  const Outcome r = runBuilder();
  ASSERT_EQ(r.code, 0) << r.errors;
  base::CatalogList list;
  ASSERT_TRUE(base::readCatalogFile("MAT", list));
  ASSERT_EQ(list.count, 100);
  EXPECT_EQ(list.entries[0], "M1        3x 3");
  EXPECT_EQ(list.entries[99], "M100      7x 7");
  // One newline opens the output and each of the 100 files read adds one.
  EXPECT_EQ(std::count(r.console.begin(), r.console.end(), '\n'), 101);
}

// The "MAT" test is case-sensitive and looks at the first 13 characters only; lines without it
// are skipped silently. Blanks at the end of a name are not part of the file name.
TEST_F(Builder, WhichLinesNameMatrixFiles) {
  writeMatrix("ABCDEFGH.MAT", 2, 2);
  // Shapes the calculator cannot work with, 20 x 21 here and 0 x 0 below, still get their catalog
  // lines.
  writeMatrix("A.MAT", 20, 21);
  writeMatrix("x\\y:z.MAT", 0, 0);
  ASSERT_TRUE(base::replaceFile("INDICE",
                                "foo      mat     4,202\r\n"
                                "ABCDEFGH MAT\r\n"
                                "readme   txt     MAT is not in the first 13\r\n"
                                "A        MAT\n"  // a bare LF ends a line too
                                "x\\y:z    MAT"));
  const Outcome r = runBuilder();
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_EQ(r.console,
            "\nReading file ABCDEFGH.MAT\nReading file A       .MAT\nReading file x\\y:z   .MAT\n");
  EXPECT_EQ(contents("MAT"), "ABCDEFGH  2x 2\r\nA        20x21\r\nx\\y:z     0x 0\r\n");
}

// A matrix file that cannot be read stops the run with a run-time error report before MAT is
// written: the old catalog stays exactly as it was.
TEST_F(Builder, FailuresStopBeforeTheCatalogIsWritten) {
  struct Case {
    const char* what;
    const char* line;  // the listing line naming the bad file
    int code;
    const char* report;
  };
  ASSERT_EQ(::mkfifo("FIFO.MAT", 0600), 0);
  ASSERT_EQ(::mkdir("DIR.MAT", 0700), 0);
  ScratchDir::writeBytes("SHORT.MAT", std::vector<std::uint8_t>(4201, 2));
  // The file has its full length, so reading succeeds and it is the 25 rows that get it refused.
  writeMatrix("HUGE.MAT", 25, 3);
  const Case cases[] = {
      {"missing", "GONE     MAT", 2, "mcatalog: run-time error 2: file not found (GONE.MAT)\n"},
      {"FIFO", "FIFO     MAT", 2, "mcatalog: run-time error 2: file not found (FIFO.MAT)\n"},
      {"directory", "DIR      MAT", 2, "mcatalog: run-time error 2: file not found (DIR.MAT)\n"},
      {"not a DIR line", "MATRIX   TXT", 2,
       "mcatalog: run-time error 2: file not found (MATRIX.MAT)\n"},
      {"no file name", "a/b      MAT", 2,
       "mcatalog: run-time error 2: file not found (a/b     .MAT)\n"},
      {"short", "SHORT    MAT", 100,
       "mcatalog: run-time error 100: disk read error (SHORT.MAT is shorter than one matrix "
       "record)\n"},
      {"no record", "HUGE     MAT", 100,
       "mcatalog: run-time error 100: disk read error (HUGE.MAT holds 25 x 3, no matrix "
       "record)\n"},
  };
  writeMatrix("GOOD.MAT", 4, 4);
  for (const Case& c : cases) {
    ASSERT_TRUE(base::replaceFile("MAT", "OLD       2x 2\r\n"));
    // GOOD comes before the bad line, so one entry is already collected when the run stops; it
    // must not reach MAT either.
    ASSERT_TRUE(base::replaceFile("INDICE", dirListing({"GOOD     MAT", c.line})));
    const Outcome r = runBuilder();
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.errors, c.report) << c.what;
    EXPECT_EQ(r.console.substr(0, 27), "\nReading file GOOD    .MAT\n") << c.what;
    EXPECT_EQ(contents("MAT"), "OLD       2x 2\r\n") << c.what;
  }
  // A catalog that cannot be written.
  std::filesystem::remove("MAT");
  // With a directory in its place MAT cannot be replaced, so the failure comes only at the final
  // write, after the matrix files were read.
  ASSERT_EQ(::mkdir("MAT", 0700), 0);
  ASSERT_TRUE(base::replaceFile("INDICE", dirListing({"GOOD     MAT"})));
  const Outcome r = runBuilder();
  EXPECT_EQ(r.code, 101);
  EXPECT_EQ(r.errors, "mcatalog: run-time error 101: disk write error (MAT cannot be written)\n");
  EXPECT_TRUE(std::filesystem::is_directory("MAT"));
}

// Names from the listing reach the terminal only as printable text.
TEST_F(Builder, ControlCharactersAreNotEchoed) {
  // The name is the first 8 characters, here ending in the M of MAT: ESC ] 0 ; x BEL blank M. ESC
  // and BEL are each shown as '?'.
  ASSERT_TRUE(base::replaceFile("INDICE", "\x1b]0;x\x07 MAT\r\n"));
  const Outcome r = runBuilder();
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.console, "\nReading file ?]0;x? M.MAT\n");
  EXPECT_EQ(r.errors, "mcatalog: run-time error 2: file not found (?]0;x? M.MAT)\n");
}

// Runs a command line in the scratch directory; its exit code, -1 when it did not exit.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kMkindice = std::string(MCALC_BIN_DIR) + "/mkindice";
const std::string kMcatalog = std::string(MCALC_BIN_DIR) + "/mcatalog";

// Every name mkindice listed in INDICE, as mcatalog reads it (trailing blanks dropped).
std::vector<std::string> listedNames() {
  std::vector<std::string> names;
  std::istringstream in(contents("INDICE"));
  for (std::string line; std::getline(in, line);) {
    std::string name = base::listedMatrixName(line);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// The three steps as a user runs them: mkindice lists the matrix files, mcatalog builds MAT,
// and the picker's reader finds every file with its size; a name with a blank, which mcalc
// saves and loads, is among them.
TEST_F(Builder, ListThenCatalog) {
  writeMatrix("FOO.MAT", 3, 3);
  writeMatrix("BAR.MAT", 12, 12);
  writeMatrix("LONGNAME9.MAT", 2, 2);  // mcalc could not open it by its name: not listed
  writeMatrix("A B.MAT", 2, 2);
  ASSERT_EQ(::mkfifo("FIFO.MAT", 0600), 0);
  ASSERT_EQ(::mkdir("DIR.MAT", 0700), 0);
  ScratchDir::writeBytes("low.mat", {});
  ASSERT_EQ(run(kMkindice + " 2>/dev/null"), 0);
  const std::string indice = contents("INDICE");
  EXPECT_NE(indice.find("FOO      MAT         4,202 "), std::string::npos) << indice;
  ASSERT_EQ(run(kMcatalog + " >/dev/null"), 0);
  EXPECT_EQ(contents("MAT"), "A B       2x 2\r\nBAR      12x12\r\nFOO       3x 3\r\n");
}

// mkindice lists a file exactly when mcalc opens it by that name: for every byte in a name,
// blanks at either end, the length and the point, its choice is the program's own rule.
TEST_F(Builder, ListsExactlyTheNamesTheProgramOpens) {
  std::vector<std::string> stems = {" ab", "ab ", "a  b", "a", "ABCDEFGH", "ABCDEFGHI", "a.b", " "};
  for (int c = 1; c < 256; ++c)
    if (c != '/') stems.push_back(std::string("a") + static_cast<char>(c) + "b");
  std::vector<std::string> expected;
  for (const std::string& stem : stems) {
    writeMatrix(stem + ".MAT", 2, 2);
    if (base::matrixFileName(stem) == stem + ".MAT") expected.push_back(stem);
  }
  ASSERT_EQ(run(kMkindice + " 2>/dev/null"), 0);
  std::vector<std::string> listed = listedNames();
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// One file that mcatalog would stop at must not keep every other matrix out of the catalog:
// mkindice skips it with a note, and mcatalog then catalogs the rest.
TEST_F(Builder, SkipsWhatTheCatalogBuilderRefuses) {
  writeMatrix("GOOD.MAT", 3, 3);
  ASSERT_EQ(::symlink("GOOD.MAT", "LINKED.MAT"), 0);  // a link to a matrix is a matrix
  struct Bad {
    const char* file;
    const char* note;
  };
  const Bad bad[] = {
      {"SHORT.MAT", "4201 bytes, shorter than one matrix record of 4202"},
      {"EMPTY.MAT", "0 bytes, shorter than one matrix record of 4202"},
      {"TEXT.MAT", "no matrix record: 120 120 rows and columns"},  // a link to a text file
      {"WIDE.MAT", "no matrix record: 20 22 rows and columns"},
      {"GONE.MAT", "not a readable regular file"},  // a link to nothing
      {"FIFO.MAT", "not a readable regular file"},
  };
  ScratchDir::writeBytes("SHORT.MAT", std::vector<std::uint8_t>(4201, 2));
  ScratchDir::writeBytes("EMPTY.MAT", {});
  ScratchDir::writeBytes("notes.txt", std::vector<std::uint8_t>(5000, 'x'));
  ASSERT_EQ(::symlink("notes.txt", "TEXT.MAT"), 0);
  writeMatrix("WIDE.MAT", 20, 22);
  ASSERT_EQ(::symlink("nowhere", "GONE.MAT"), 0);
  ASSERT_EQ(::mkfifo("FIFO.MAT", 0600), 0);
  ASSERT_EQ(run(kMkindice + " 2>err"), 0);
  const std::string notes = contents("err");
  for (const Bad& b : bad)
    EXPECT_NE(notes.find(std::string("mkindice: skipped ") + b.file + " (" + b.note + ")\n"),
              std::string::npos)
        << notes;
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), std::size(bad)) << notes;
  ASSERT_EQ(run(kMcatalog + " >/dev/null"), 0);
  EXPECT_EQ(contents("MAT"), "GOOD      3x 3\r\nLINKED    3x 3\r\n");
}

// INDICE is replaced through a temporary file of mkindice's own: a file that holds the name
// such a file once had is not touched, and nothing is left beside INDICE. An INDICE that may
// not be replaced (read-only, a FIFO) stays as it is and nothing is written.
TEST_F(Builder, ListingReplacesOnlyWhatItMay) {
  writeMatrix("FOO.MAT", 2, 2);
  // exec keeps the shell's process id, which the temporary file was once named after.
  ASSERT_EQ(run("sh -c 'echo mine > INDICE.$$.tmp; exec " + kMkindice + "' 2>err"), 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);  // FOO.MAT, INDICE, INDICE.<pid>.tmp, err
  EXPECT_EQ(contents(names[2]), "mine\n") << names[2];
  EXPECT_EQ(listedNames(), std::vector<std::string>{"FOO"});

  ASSERT_EQ(::chmod("INDICE", 0444), 0);
  const std::string before = contents("INDICE");
  writeMatrix("BAR.MAT", 2, 2);
  EXPECT_EQ(run(kMkindice + " 2>err"), 1);
  EXPECT_EQ(contents("INDICE"), before);
  EXPECT_EQ(contents("err"),
            "mkindice: INDICE is read-only, another user's or not a regular file; nothing "
            "written\n");
  ASSERT_EQ(::unlink("INDICE"), 0);
  ASSERT_EQ(::mkfifo("INDICE", 0600), 0);
  EXPECT_EQ(run(kMkindice + " 2>err"), 1);
  EXPECT_TRUE(std::filesystem::is_fifo("INDICE"));
}

TEST_F(Builder, ProgramExitCodes) {
  const std::string bin = MCALC_BIN_DIR;
  // The shell inherits the working directory, so out and err land beside INDICE, where contents()
  // finds them.
  int status = std::system((bin + "/mcatalog >out 2>err").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contents("out"), "*** ERROR: File not found (INDICE) ***\n");
  ASSERT_TRUE(base::replaceFile("INDICE", "GONE     MAT\r\n"));
  status = std::system((bin + "/mcatalog >out 2>err").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(contents("err"), "mcatalog: run-time error 2: file not found (GONE.MAT)\n");
  EXPECT_FALSE(std::filesystem::exists("MAT"));
}

}  // namespace
