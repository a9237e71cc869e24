#include "plot/xml_text.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint32_t kTab = 0x09;
constexpr uint32_t kFirstPrintable = 0x20;
constexpr uint32_t kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;
constexpr uint32_t kFirstNonCharacter = 0xFFFE, kLastNonCharacter = 0xFFFF;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
// The least code point that needs 2, 3 or 4 bytes: below it, a form of
// that many bytes is overlong.
constexpr uint32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a lead byte begins and the bits it carries; 0
// for a byte that begins none.
size_t LengthOfLead(unsigned char lead, uint32_t& bits) {
  if (lead < 0x80) {
    bits = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    bits = lead & 0x1Fu;
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    bits = lead & 0x0Fu;
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    bits = lead & 0x07u;
    return 4;
  }
  return 0;
}

// The code point of the sequence at `at`, and its length; 0 for bytes
// that are no character's in UTF-8.
size_t DecodeAt(std::string_view text, size_t at, uint32_t& point) {
  const size_t length = LengthOfLead(static_cast<unsigned char>(text[at]), point);
  if (length == 0 || length > text.size() - at) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char byte = static_cast<unsigned char>(text[at + k]);
    if (!IsContinuation(byte)) return 0;
    point = point << 6 | (byte & 0x3Fu);
  }
  if (point < kLeastOfLength[length] || point > kLastCodePoint ||
      (point >= kFirstSurrogate && point <= kLastSurrogate)) {
    return 0;
  }
  return length;
}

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
    uint32_t point = 0;
    const size_t length = DecodeAt(text, at, point);
    if (length == 0 || !XmlAllows(point)) {
      out += kReplacementCharacter;
      at += length == 0 ? 1 : length;
      continue;
    }
    switch (point) {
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
