#include "cmdline/number_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

constexpr size_t kMaxDigits = 10;  // enough for any 32-bit value, "0x" and all
constexpr char kHexPrefix[] = "0x";
constexpr size_t kHexPrefixSize = sizeof kHexPrefix - 1;

// Wants at least one character after the prefix, so a bare "0x" counts as decimal and then fails
// at the 'x'.
bool HasHexPrefix(const std::string& text) {
  return text.size() > kHexPrefixSize && text[0] == '0' && std::tolower(uint8_t(text[1])) == 'x';
}

// Digits of `base` from `from` on, at least one.
bool ParseDigits(const std::string& text, size_t from, uint64_t base, uint64_t& value) {
  // The length cap keeps the sum below from overflowing: ten decimal digits reach 9999999999 at
  // most, far below 2^64. It counts leading zeros too, so "00000000001" is refused although its
  // value is 1.
  if (text.size() <= from || text.size() > kMaxDigits) return false;
  value = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    const bool decimal = std::isdigit(c) != 0;
    if (!(base == 16 ? std::isxdigit(c) != 0 : decimal)) return false;
    // For "0x1F" the loop starts at '1', giving 1, then 1 * 16 + 15 = 31.
    value = value * base + (decimal ? uint64_t(c - '0') : uint64_t(std::tolower(c) - 'a' + 10));
  }
  return true;
}

}  // namespace

bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
  return ParseDigits(text, 0, 10, value) && value >= min && value <= max;
}

bool ParseNumber(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
  const bool hex = HasHexPrefix(text);
  return ParseDigits(text, hex ? kHexPrefixSize : 0, hex ? 16 : 10, value) && value >= min &&
         value <= max;
}

bool WholeValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                std::string& why) {
  if (ParseWhole(text, min, max, value)) return true;
  why = Quoted(text) + " is not a whole number from " + std::to_string(min) + " to " +
        std::to_string(max);
  return false;
}

bool NumberValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                 std::string& why) {
  if (ParseNumber(text, min, max, value)) return true;
  why = Quoted(text) + " is not a number from " + std::to_string(min) + " to " +
        std::to_string(max) + " (decimal, or hexadecimal after 0x)";
  return false;
}

bool ParseReal(const std::string& text, double& value) {
  // strtod skips leading space by itself, and for an empty text it would leave `end` at the
  // terminator, which looks like success.
  if (text.empty() || std::isspace(uint8_t(text[0]))) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // When nothing converts, `end` stays at the start, so "x" fails here. A value too large comes
  // back infinite and is refused as well.
  return *end == '\0' && std::isfinite(value);
}

std::string Quoted(const std::string& text) {
  static const std::string kSchemeEnd = "://";
  std::string shown = text;
  for (size_t from = shown.find(kSchemeEnd); from != std::string::npos;
       from = shown.find(kSchemeEnd, from)) {
    from += kSchemeEnd.size();
    const size_t hostEnd = shown.find('/', from);
    const size_t at = shown.rfind('@', hostEnd == std::string::npos ? shown.size() : hostEnd);
    if (at != std::string::npos && at >= from) shown.replace(from, at - from, "...");
  }
  return "\"" + shown + "\"";
}

std::string RangeText(uint64_t min, uint64_t max) {
  return std::to_string(min) + "-" + std::to_string(max);
}
