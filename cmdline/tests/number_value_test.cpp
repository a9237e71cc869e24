// One number syntax for both programs: decimal, or hexadecimal after 0x,
// and a leading zero is decimal.
#include "cmdline/number_value.h"

#include <gtest/gtest.h>

namespace {

// `value` is compared only for a reader whose flag is true, so the rows that both readers refuse
// simply hold 0.
struct NumberCase {
  const char* text;
  bool number;  // taken by ParseNumber (0-65535)
  bool whole;   // taken by ParseWhole (0-65535)
  uint64_t value;
};

// The refusals fail at different steps: "65536" and "0x10000" convert but exceed the range, "0x"
// and "1x" stop at a character that is not a decimal digit, and "99999999999" has 11 characters,
// over the limit of 10.
TEST(NumberValueTest, DecimalOrHexadecimalAfter0xAndALeadingZeroIsDecimal) {
  const NumberCase cases[] = {
      {"0", true, true, 0},
      {"010", true, true, 10},
      {"00017", true, true, 17},
      {"0x10", true, false, 16},
      {"0X1f", true, false, 31},
      {"0xFFFF", true, false, 65535},
      {"65535", true, true, 65535},
      {"65536", false, false, 0},
      {"0x10000", false, false, 0},
      {"0x", false, false, 0},
      {"", false, false, 0},
      {"-1", false, false, 0},
      {"+1", false, false, 0},
      {" 1", false, false, 0},
      {"1 ", false, false, 0},
      {"1x", false, false, 0},
      {"0x1G", false, false, 0},
      {"1.0", false, false, 0},
      {"99999999999", false, false, 0},
  };
  for (const NumberCase& c : cases) {
    // No row expects 12345, so ParseNumber returning true without writing a value would show.
    uint64_t value = 12345;
    EXPECT_EQ(ParseNumber(c.text, 0, UINT16_MAX, value), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(ParseWhole(c.text, 0, UINT16_MAX, value), c.whole) << c.text;
    if (c.whole) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(NumberValueTest, ARefusalNamesTheTextTheRangeAndTheSyntax) {
  uint64_t value;
  std::string why;
  EXPECT_FALSE(WholeValue("248", 1, 247, value, why));
  EXPECT_EQ(why, "\"248\" is not a whole number from 1 to 247");
  EXPECT_FALSE(NumberValue("0x1G", 0, 65535, value, why));
  EXPECT_EQ(why, "\"0x1G\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)");
  // With both limits at 1 the only fitting value is 1, which shows that the range includes its
  // ends.
  EXPECT_TRUE(NumberValue("1", 1, 1, value, why));
  EXPECT_EQ(value, 1u);
}

// What a message quotes never holds a URL's user or password, wherever
// in the text; what only looks like one is told as it is.
TEST(QuotedTest, AUrlsUserInformationIsLeftOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM3", "\"COM3\""},
      {"mqtt://gw:S3cret@broker/plant", "\"mqtt://...@broker/plant\""},
      {"mqtts://gw@[fd00::1]:8884", "\"mqtts://...@[fd00::1]:8884\""},
      {"a=http://u:p@h/x,b=ftp://v:q@k", "\"a=http://...@h/x,b=ftp://...@k\""},
      {"mqtt://broker/plant@hall", "\"mqtt://broker/plant@hall\""},
      {"me@host:mqtt://broker/p", "\"me@host:mqtt://broker/p\""},
  };
  for (const auto& [text, quoted] : cases)
    EXPECT_EQ(Quoted(text), quoted) << text;
  uint64_t value;
  std::string why;
  EXPECT_FALSE(WholeValue("mqtt://gw:S3cret@broker/plant", 1, 247, value, why));
  EXPECT_EQ(why.find("S3cret"), std::string::npos) << why;
}

TEST(NumberValueTest, RealsAreWholeFiniteTexts) {
  double value;
  for (const char* text : {"-12.5", "85", "1e2", "0"})
    EXPECT_TRUE(ParseReal(text, value)) << text;
  EXPECT_TRUE(ParseReal("-12.5", value));
  // -12.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(value, -12.5);
  // strtod itself reads " 12", "nan" and "inf" to their end, and "1e999" overflows to infinity.
  // These need the checks for leading space and finiteness, not just the one for leftover text.
  for (const char* text : {"", "x", "12x", " 12", "nan", "inf", "1e999"}) {
    EXPECT_FALSE(ParseReal(text, value)) << text;
  }
}

}  // namespace
