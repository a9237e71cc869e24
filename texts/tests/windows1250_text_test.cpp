// A UTF-8 text as the window tool shows it: in Windows-1250 bytes, or
// refused with the first character that has none.
#include "texts/windows1250_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1250TextTest, CzechAndTheCodePagesOtherCharactersHaveTheirBytes) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"COM3", "COM3"},
      {"Rozvaděč 2", "Rozvad\xEC\xE8 2"},
      {"ŘÍZENÍ ŠŽŤĎŇ ůú", "\xD8\xCDZEN\xCD \x8A\x8E\x8D\xCF\xD2 \xF9\xFA"},
      {"Łódź – €5 „x“",
       "\xA3\xF3"
       "d\x9F \x96 \x80"
       "5 \x84x\x93"},
      {"°C ×÷ ˇ˙",
       "\xB0"
       "C \xD7\xF7 \xA1\xFF"},
  };
  for (const Case& c : cases) {
    std::string text = "untouched", unshown;
    EXPECT_TRUE(Windows1250Text(c.utf8, text, unshown)) << c.utf8 << ": " << unshown;
    EXPECT_EQ(text, c.bytes) << c.utf8;
  }
}

TEST(Windows1250TextTest, ACharacterWithoutAByteIsNamedAndNothingIsConverted) {
  struct Case {
    std::string utf8;
    std::string unshown;
  };
  const Case cases[] = {
      {"Цех 1", "Ц"},
      {"Hala ☃", "☃"},
      {"Hala 𝄞", "𝄞"},
      {"Br\tána", "\t"},
      {"Hala\x7F", "\x7F"},
      {"Br\xE1na", "\xE1"},          // no UTF-8
      {"Br\xC0\xA1na", "\xC0\xA1"},  // an overlong form
      {"ß ok, ő ok, but ø", "ø"},    // not every Latin letter is Central European
  };
  for (const Case& c : cases) {
    std::string text = "untouched", unshown;
    EXPECT_FALSE(Windows1250Text(c.utf8, text, unshown)) << c.utf8;
    EXPECT_EQ(unshown, c.unshown) << c.utf8;
    EXPECT_EQ(text, "untouched") << c.utf8;
  }
}

}  // namespace
