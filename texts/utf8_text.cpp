#include "texts/utf8_text.h"

namespace {

constexpr uint32_t kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;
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

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, size_t at) {
  Utf8Char c;
  const size_t length = LengthOfLead(static_cast<unsigned char>(text[at]), c.point);
  c.length = 1;
  if (length == 0) return c;
  for (; c.length < length; ++c.length) {
    if (at + c.length >= text.size()) return c;
    const unsigned char byte = static_cast<unsigned char>(text[at + c.length]);
    if (!IsContinuation(byte)) return c;
    c.point = c.point << 6 | (byte & 0x3Fu);
  }
  c.valid = c.point >= kLeastOfLength[length] && c.point <= kLastCodePoint &&
            !(c.point >= kFirstSurrogate && c.point <= kLastSurrogate);
  return c;
}
