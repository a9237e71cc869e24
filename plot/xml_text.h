// Text as an XML document may hold it, for the texts of zv3 plot's picture
// that come from outside (a title, a log's name): markup characters
// escaped, and whatever is not a character XML allows replaced by U+FFFD.
// Pure.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 is decoded strictly: a byte that begins no character, a
// sequence cut short, an overlong form, a surrogate and a code point past
// U+10FFFF are each replaced, as are the control characters but the tab
// and the noncharacters U+FFFE and U+FFFF, which XML 1.0 forbids.
std::string XmlText(std::string_view text);

// What stands in for what is not a character: U+FFFD in UTF-8.
extern const char kReplacementCharacter[];
