/*
 * Feeds literal text through the catalog and listing readers and checks the lines that the
 * matching writers build. Text goes into a temporary stream, a reader fills a fixed list and its
 * count, and the helpers copy that filled part into a vector to compare. A catalog entry is a line
 * cut to 14 characters, while a listing line gives at most an 8-character name; both readers stop
 * at 100.
 */
#include "base/catalog_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stream over `text` for the readers; closed by the guard.
class TextStream {
 public:
  // tmpfile() opens in binary update mode, so CR, LF and NUL bytes reach the reader unchanged; the
  // explicit size carries text past an embedded NUL.
  explicit TextStream(const std::string& text) : f_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), f_);
    // C requires a reposition between writing and reading one stream; this one also puts the
    // reader at the first byte.
    std::rewind(f_);
  }
  ~TextStream() { std::fclose(f_); }
  // A copy would close the same FILE twice.
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  std::FILE* get() const { return f_; }

 private:
  std::FILE* f_;
};

std::vector<std::string> catalogOf(const std::string& text) {
  TextStream s(text);
  base::CatalogList list;
  base::readCatalog(s.get(), list);
  return {list.entries.begin(), list.entries.begin() + list.count};
}

std::vector<std::string> namesOf(const std::string& text) {
  TextStream s(text);
  base::ListingNames list;
  base::readListing(s.get(), list);
  return {list.names.begin(), list.names.begin() + list.count};
}

std::string numbered(const char* prefix, int k) {
  std::string name = prefix + std::to_string(k);
  return name;
}

// The name is padded or cut to 8 columns, then come a blank and two numbers of width 2 around the
// x: 8 + 1 + 2 + 1 + 2 = 14 characters, the length the reader keeps.
TEST(CatalogFormat, CatalogLines) {
  EXPECT_EQ(base::catalogLine("FOO", 3, 3), "FOO       3x 3\r\n");
  EXPECT_EQ(base::catalogLine("BAR     ", 12, 13), "BAR      12x13\r\n");
  EXPECT_EQ(base::catalogLine("ABCDEFGHIJ", 20, 21), "ABCDEFGH 20x21\r\n");
  EXPECT_EQ(base::catalogLine("E", 0, 0), "E         0x 0\r\n");
}

// Lines as a DOS text file has them: each cut to 14 characters, the rest skipped; at least one
// line; a last line without its line end still counts.
TEST(CatalogFormat, CatalogReading) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V entries;
  };
  const Case cases[] = {
      {"", V{""}},
      {"FOO       3x 3\r\nBAR      12x13\r\n", V{"FOO       3x 3", "BAR      12x13"}},
      {"FOO       3x 3\r\nBAR", V{"FOO       3x 3", "BAR"}},
      {"A\n\nB\n", V{"A", "", "B"}},
      {"\r\n", V{""}},
      {"LONGER    3x 3 and more text\r\nX\r\n", V{"LONGER    3x 3", "X"}},
      {"AB\rCD\r\nE\r\n", V{"AB", "E"}},  // a CR ends the line's text
      {std::string("A\0B\n", 4), V{std::string("A\0B", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(catalogOf(c.text), c.entries) << c.text;
}

TEST(CatalogFormat, CatalogKeepsTheFirst100Lines) {
  std::string text;
  for (int k = 1; k <= 130; ++k) text += base::catalogLine(numbered("M", k), 2, 2);
  const std::vector<std::string> entries = catalogOf(text);
  // Fatal on a mismatch, since front() and back() are undefined on an empty vector.
  ASSERT_EQ(entries.size(), 100u);
  EXPECT_EQ(entries.front(), "M1        2x 2");
  EXPECT_EQ(entries.back(), "M100      2x 2");
}

TEST(CatalogFormat, ListingLinesNameMatrixFiles) {
  struct Case {
    std::string line, name;
  };
  // A line counts when "MAT" ends by column 13, and its name is then the first 8 characters,
  // unpadded if the line is shorter. In the directory heading "MAT" starts at column 18, so it
  // yields nothing.
  const Case cases[] = {
      {"FOO      MAT     4,202 05-20-94  10:00a", "FOO     "},
      {"ABCDEFGH MAT", "ABCDEFGH"},
      {"MAT", "MAT"},
      {"MATRIX   TXT       100 05-20-94  10:00a", "MATRIX  "},  // taken, and fails later
      {"1234567890MAT", "12345678"},                            // "MAT" ends at column 13
      {"12345678901MAT", ""},                                   // ... or it is not seen
      {"foo      mat     4,202", ""},                           // the test is case-sensitive
      {"FOO      Mat", ""},
      {" Volume in drive C is MCALC", ""},
      {" Directory of C:\\MATRICES", ""},
      {"        2 file(s)          8,404 bytes", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base::listedMatrixName(c.line), c.name) << c.line;
}

TEST(CatalogFormat, ListingWritesWhatTheReaderFinds) {
  // The sizes add up to the footer's total: 4,202 + 12,345,678 + 0 = 12,349,880.
  const base::ListedFile files[] = {{"FOO", 4202}, {"LONGNAME", 12345678}, {"A", 0}};
  const std::string text = base::listingText(files);
  EXPECT_EQ(namesOf(text), (std::vector<std::string>{"FOO     ", "LONGNAME", "A       "}));
  EXPECT_NE(text.find("FOO      MAT         4,202 "), std::string::npos);
  EXPECT_NE(text.find("LONGNAME MAT    12,345,678 "), std::string::npos);
  EXPECT_NE(text.find("3 file(s)     12,349,880 bytes\r\n"), std::string::npos);
  // No names at all here, whereas the catalog reader reports one empty line for empty text.
  EXPECT_EQ(namesOf(base::listingText({})), std::vector<std::string>{});
  EXPECT_EQ(namesOf(""), std::vector<std::string>{});
}

// After 100 names the reader stops: the rest of the listing is not even read.
TEST(CatalogFormat, ListingStopsAfter100Names) {
  std::vector<base::ListedFile> files;
  for (int k = 1; k <= 120; ++k) files.push_back({numbered("M", k), 4202});
  const std::string text = base::listingText(files);
  TextStream s(text);
  base::ListingNames list;
  base::readListing(s.get(), list);
  ASSERT_EQ(list.count, 100);
  EXPECT_EQ(list.names[0], "M1      ");
  EXPECT_EQ(list.names[99], "M100    ");
  const long stop = std::ftell(s.get());
  EXPECT_EQ(text.substr(static_cast<std::size_t>(stop), 8), "M101    ");
}

TEST(CatalogFormat, FilesThatAreNotRegularDoNotOpen) {
  base::CatalogList catalog;
  base::ListingNames names;
  EXPECT_FALSE(base::readCatalogFile("/nonexistent/MAT", catalog));
  // A plain fopen would succeed here and the empty input would read as one blank line, so false
  // shows that the file type is tested.
  EXPECT_FALSE(base::readCatalogFile("/dev/null", catalog));
  EXPECT_FALSE(base::readListingFile("/tmp", names));
}

}  // namespace
