/*
 * Checks that parseIntegerText turns a whole text into a long or refuses it, leaving the caller's
 * value unchanged.
 */
#include "shell/integer_text.h"

#include <gtest/gtest.h>

namespace {

TEST(IntegerText, AcceptsBlanksSignDecimalAndHexDigits) {
  struct Case {
    const char* text;
    long value;
  };
  // A $ marks hexadecimal digits of either case, and the sign goes before it: "-$10" is -(1 * 16 +
  // 0) = -16.
  const Case cases[] = {
      {"3", 3},    {"   -2", -2}, {"+7", 7},     {"0012", 12},
      {"$1F", 31}, {"$ff", 255},  {"-$10", -16}, {"-128", -128},
  };
  for (const Case& c : cases) {
    long v = 0;
    EXPECT_TRUE(shell::parseIntegerText(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(IntegerText, RejectsEverythingElse) {
  // Blanks may only lead, so "3 " and "- 3" fail, and a sign or $ needs a digit after it.
  const char* const cases[] = {"",  "   ", "2.5", "3 ",  "x",   "1e3",  "$",
                               "-", "+-1", "$G",  "- 3", "12a", "\x1b", "2,5"};
  for (const char* text : cases) {
    long v = 99;
    EXPECT_FALSE(shell::parseIntegerText(text, v)) << "[" << text << "]";
    EXPECT_EQ(v, 99) << "a rejected text leaves the value alone";
  }
}

// A long run of digits is still an integer, far outside every range the callers accept, and
// never overflows.
TEST(IntegerText, HugeValuesSaturate) {
  long v = 0;
  ASSERT_TRUE(shell::parseIntegerText("99999999999999999999999999", v));
  EXPECT_GT(v, 1L << 32);
  ASSERT_TRUE(shell::parseIntegerText("-$FFFFFFFFFFFFFFFFFFFFFFFF", v));
  EXPECT_LT(v, -(1L << 32));
}

}  // namespace
