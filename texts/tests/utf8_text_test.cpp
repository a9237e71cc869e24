/*
 * Feeds byte strings to DecodeUtf8 and checks the validity, the length and, for valid characters,
 * the code point.
 */
#include "texts/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string bytes;
  uint32_t point;  // when valid
  // For bad bytes, the lead and the continuation bytes taken before decoding stopped.
  size_t length;
  bool valid;
};

TEST(Utf8TextTest, DecodesShortestFormsAndTellsHowFarBadBytesReach) {
  // Overlong C0 AF: the lead gives 0, the next byte 0x2F, which is below 0x80, so it is invalid
  // though both bytes count.
  const Case cases[] = {
      {"ASCII", "A", 'A', 1, true},
      {"two bytes", "\xC2\xB0", 0xB0, 2, true},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3, true},
      {"four bytes", "\xF0\x9F\x8C\xA1", 0x1F321, 4, true},
      {"a continuation byte alone", "\x80", 0, 1, false},
      {"a lead of five bytes", "\xF8\x88\x80\x80\x80", 0, 1, false},
      {"cut short at the end", "\xE2\x82", 0, 2, false},
      {"cut short by another character",
       "\xE2\x82"
       "A",
       0, 2, false},
      {"overlong", "\xC0\xAF", 0, 2, false},
      {"overlong of three", "\xE0\x80\xAF", 0, 3, false},
      {"a surrogate", "\xED\xA0\x80", 0, 3, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 4, false},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
  };
  for (const Case& c : cases) {
    const Utf8Char decoded = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(decoded.valid, c.valid) << c.name;
    EXPECT_EQ(decoded.length, c.length) << c.name;
    // A refused sequence leaves its gathered bits in point (E2 82 leaves 0x82), so only valid ones
    // are compared.
    if (c.valid) {
      EXPECT_EQ(decoded.point, c.point) << c.name;
    }
  }
}

TEST(Utf8TextTest, DecodesFromThePlaceGiven) {
  const std::string text = "x\xC2\xB0y";
  const Utf8Char decoded = DecodeUtf8(text, 1);
  EXPECT_TRUE(decoded.valid);
  EXPECT_EQ(decoded.point, 0xB0u);
  EXPECT_EQ(decoded.length, 2u);
}

}  // namespace
