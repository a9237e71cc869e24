/*
 * Copies UTF-8 text one decoded character at a time, escaping markup and putting U+FFFD for what
 * XML forbids; only the byte position and the output carry over from one character to the next.
 */
#include "plot/xml_text.h"

#include <cstddef>
#include <cstdint>

#include "texts/utf8_text.h"

namespace {

constexpr uint32_t kTab = 0x09;
constexpr uint32_t kFirstPrintable = 0x20;
constexpr uint32_t kFirstNonCharacter = 0xFFFE, kLastNonCharacter = 0xFFFF;

bool XmlAllows(uint32_t point) {
  if (point < kFirstPrintable) return point == kTab;
  return point < kFirstNonCharacter || point > kLastNonCharacter;
}

}  // namespace

const char kReplacementCharacter[] = "\xEF\xBF\xBD";

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text, at);
    // Bytes that are no character's are replaced one by one.
    if (!c.valid || !XmlAllows(c.point)) {
      out += kReplacementCharacter;
      // A valid but forbidden character is passed whole, so the three bytes of U+FFFE leave one
      // replacement; after a broken sequence the very next byte is tried as a start.
      at += c.valid ? c.length : 1;
      continue;
    }
    const size_t length = c.length;
    switch (c.point) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.append(text, at, length);
    }
    at += length;
  }
  return out;
}
