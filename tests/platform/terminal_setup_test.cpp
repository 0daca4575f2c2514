#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal.h"
#include "test_support.h"

namespace {

// The notice of a small terminal: whole in every size from 20x5 up, and never outside the
// terminal in the smaller ones.
TEST(SizeNotice, FitsEveryTerminalAndIsWholeFrom20x5) {
  for (int w = 1; w <= 200; ++w)
    for (int h = 1; h <= 30; ++h) {
      const auto lines = platform::sizeNotice(w, h);
      ASSERT_LE(lines.size(), static_cast<std::size_t>(h)) << w << "x" << h;
      std::string joined;
      for (const std::string& line : lines) {
        ASSERT_LE(line.size(), static_cast<std::size_t>(w)) << w << "x" << h;
        joined += (joined.empty() ? "" : " ") + line;
      }
      if (w >= 20 && h >= 5) {
        EXPECT_EQ(joined, "needs 80x25, now " + std::to_string(w) + "x" + std::to_string(h));
      }
    }
  EXPECT_EQ(platform::sizeNotice(60, 20), std::vector<std::string>{"needs 80x25, now 60x20"});
  EXPECT_EQ(platform::sizeNotice(20, 5), (std::vector<std::string>{"needs 80x25,", "now 20x5"}));
}

// Under a decimal-comma locale the program still writes and reads numbers with a point, and
// keeps the locale's character set. The locale is built for the test when it is not installed.
TEST(ProgramLocale, NumbersAreWrittenInTheCLocaleTheCharacterSetIsTheUsers) {
  testing_support::ScratchDir dir;
  // localedef may warn and still build the locale: what counts is whether it loads.
  if (std::system(
          "mkdir locale && localedef -i de_DE -f UTF-8 locale/de_DE.UTF-8 >/dev/null 2>&1") == -1)
    GTEST_SKIP() << "localedef cannot be run";
  setenv("LOCPATH", (dir.path() / "locale").c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  if (std::setlocale(LC_ALL, "") == nullptr) {
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    GTEST_SKIP() << "no de_DE.UTF-8 locale could be built here";
  }
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the fault the program must avoid

  platform::setProgramLocale();
  char text[64];
  std::snprintf(text, sizeof text, "%.17Le", 0.5L);
  EXPECT_STREQ(text, "5.00000000000000000e-01");
  EXPECT_EQ(std::strtold("2.5", nullptr), 2.5L);
  EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "de_DE.UTF-8");

  std::setlocale(LC_ALL, "C");
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
}

}  // namespace
