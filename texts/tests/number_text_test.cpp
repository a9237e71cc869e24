// The texts of shown numbers, independent of the locale.
#include "texts/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(NumberTextTest, IntegersAreSignedDecimalWithoutDecoration) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {-1, "-1"},
               {7, "7"},
               {20240517, "20240517"},
               {2147483647, "2147483647"},
               {std::numeric_limits<int32_t>::min(), "-2147483648"}};
  for (const auto& c : cases) {
    char text[kIntTextSize];
    FormatInt(text, c.value);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(NumberTextTest, FixedPointTextsWithTwoDecimals) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {108.5f, "108.50"},
      {100.0f, "100.00"},
      {-12.345678f, "-12.35"},
      {0.004f, "0.00"},
      {0.005f, "0.01"},  // 0.00499999989: ten digits then the 4-and-9s rule
      {0.125f, "0.13"},  // an exact tie rounds up
      {1.005f, "1.01"},  // 1.00499999523 ends in the 4-and-9s pattern
      {2.675f, "2.67"},  // 2.67499995232 does not
      {9.995f, "9.99"},
      {9.999f, "10.00"},  // the carry adds a digit
      {0.0f, "0.00"},
      {-0.0f, "-0.00"},
      {-0.001f, "-0.00"},
      {1.0e6f, "1000000.00"},
      {123456789.0f, "123456792.00"},  // the nearest single
      {21.5f, "21.50"},
      {138.505493f, "138.51"},
      {-200.0f, "-200.00"},
      {0.995f, "1.00"},
      // The pattern after the decimals at its edges, each single cut to ten
      // digits. 12006.4248046875: 1200642480, a 4 and an 8 with no 9
      // between: cut. 1019.29498291015625: 1019294983 (the cut rounds up),
      // a 4, one 9, an 8 and a last digit: up. 1101.10498046875:
      // 1101104980, the same with a last digit 0, which counts: up.
      {12006.425f, "12006.42"},
      {1019.295f, "1019.30"},
      {1101.105f, "1101.11"},
      // Large: digits past the tenth are zeros.
      {1.0e20f, "100000002000000000000.00"},
      // -3.99999982481e25 and 9.90000008522e26, in 30 characters: still fit.
      {-4.0e25f, "-39999998250000000000000000.00"},
      {9.9e26f, "990000008500000000000000000.00"},
      // Tiny: ten digits after the point are all there is.
      {1.0e-12f, "0.00"},
      {-1.0e-30f, "-0.00"},
      {std::numeric_limits<float>::denorm_min(), "0.00"},
      {std::numeric_limits<float>::quiet_NaN(), "Nan"},
      {std::numeric_limits<float>::infinity(), "+Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) {
    char text[kRealTextSize];
    FormatReal(text, 2, c.value);
    EXPECT_STREQ(text, c.text) << "for " << c.value;
  }
}

TEST(NumberTextTest, TextsTooLongForTheDisplayShowAShortText) {
  for (float value :
       {2.0e27f, -1.0e26f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
    char text[kRealTextSize + 8];
    std::memset(text, 'x', sizeof text);
    FormatReal(reinterpret_cast<char(&)[kRealTextSize]>(text), 2, value);
    EXPECT_STREQ(text, kRealTooLong) << "for " << value;
    for (size_t i = kRealTextSize; i < sizeof text; ++i)
      EXPECT_EQ(text[i], 'x');  // no overflow
  }
}

TEST(NumberTextTest, OtherCountsOfDecimals) {
  const struct {
    int decimals;
    float value;
    const char* text;
  } cases[] = {{0, 0.7f, "1"},      {0, 0.4f, "0"},     {0, 12.5f, "13"},
               {1, 21.25f, "21.3"}, {3, 1.0f, "1.000"}, {4, 0.0001f, "0.0001"}};
  for (const auto& c : cases) {
    char text[kRealTextSize];
    FormatReal(text, c.decimals, c.value);
    EXPECT_STREQ(text, c.text) << c.decimals << " decimals of " << c.value;
  }
}

TEST(NumberTextTest, VersionsAreTwoHexadecimalBytes) {
  const struct {
    uint16_t word;
    const char* text;
  } cases[] = {{0x0105, "1.05"}, {0x0A0F, "a.0f"}, {0x1234, "12.34"},
               {0x0000, "0.00"}, {0x00FF, "0.ff"}, {0xFFFF, "ff.ff"}};
  for (const auto& c : cases) {
    char text[kVersionTextSize];
    FormatVersion(text, c.word);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
