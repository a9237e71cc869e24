// The curve's numbers as typed into the sensor matching dialog and as shown.
#include "config/typed_number.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedNumberTest, CLocaleNumbersWithACommaForThePoint) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"100.021", 100.021},
               {"100,021", 100.021},
               {" 3,9083e-3 ", 3.9083e-3},
               {"-5.775E-7", -5.775e-7},
               {"+850", 850.0},
               {"-200", -200.0},
               {"0", 0.0},
               {".5", 0.5},
               {"1e3", 1000.0}};
  for (const auto& c : cases) {
    const std::optional<double> value = TypedNumber(c.text);
    ASSERT_TRUE(value) << c.text;
    // Compared exactly: "100,021" must give the very double of the literal 100.021, with no
    // tolerance.
    EXPECT_EQ(*value, c.value) << c.text;
  }
}

// Refused are a second separator ("1.2,3"), an exponent without digits ("1e"), a value beyond
// double's range ("1e999"), and the forms strtod would take: "inf", "nan" and "0x10".
TEST(TypedNumberTest, WhatIsNoNumber) {
  for (const char* text : {"", "  ", "abc", "100 Ohm", "1,2,3", "1.2,3", "1e", "+", "+-1", "--1",
                           "inf", "nan", "1e999", "0x10", "1 2"}) {
    EXPECT_FALSE(TypedNumber(text)) << text;
  }
}

// Resistances keep three decimals, so 1000.0004 shows as "1000.000". Temperatures are rounded to
// two at most, without trailing zeros: 12.345678 becomes "12.35", and -0.001 becomes "0" with no
// minus sign.
TEST(TypedNumberTest, ShownAsCertificatesAndRangesWriteThem) {
  EXPECT_EQ(ResistanceText(100.021), "100.021");
  EXPECT_EQ(ResistanceText(100.0), "100.000");
  EXPECT_EQ(ResistanceText(1000.0004), "1000.000");
  const struct {
    double degrees;
    const char* text;
  } cases[] = {{-200.0, "-200"}, {850.0, "850"},       {0.5, "0.5"}, {150.25, "150.25"},
               {-0.001, "0"},    {12.345678, "12.35"}, {0.0, "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(TemperatureText(c.degrees), c.text) << c.degrees;
}

}  // namespace
