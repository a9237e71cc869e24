/*
 * Builds hexadecimal text, single bytes by table lookup and whole numbers by snprintf.
 */
#include "texts/hex_text.h"

#include <cstdio>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kHexNumberSize = 16;  // "0x" and eight digits, with room

}  // namespace

void AppendHexByte(std::string& text, uint8_t byte) {
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0xF];
}

std::string HexBytes(const uint8_t* bytes, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text += ' ';
    AppendHexByte(text, bytes[i]);
  }
  return text;
}

std::string HexNumber(uint32_t value, int digits) {
  char text[kHexNumberSize];
  // The width only pads with zeros: 0x12345 with `digits` 4 still gives "0x12345"; text beyond the
  // buffer is cut.
  std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
  return text;
}
