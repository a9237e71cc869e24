#include "texts/number_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

const char kRealTooLong[] = "Mimo rozsah";

namespace {

constexpr int kSignificantDigits = 10;
constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kExponentBits = 0x7F800000u;
constexpr uint32_t kMantissaBits = 0x007FFFFFu;
constexpr int kExponentShift = 23;
constexpr int kExponentBias = 150;  // 127, plus 23 for the mantissa read as an integer
constexpr int kSubnormalExponent = 1 - kExponentBias;
constexpr uint32_t kHiddenBit = kMantissaBits + 1;
constexpr char kHexDigits[] = "0123456789abcdef";

// The exact decimal expansion of a finite, non-negative single: all digits
// of the integer part ("0" when it is zero) and of the fraction.
struct Expansion {
  std::string integer;
  std::string fraction;
};

// Multiplies a decimal digit string (most significant first) by a small factor.
void Multiply(std::string& digits, int factor) {
  int carry = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    const int product = (digits[i] - '0') * factor + carry;
    digits[i] = char('0' + product % 10);
    carry = product / 10;
  }
  while (carry > 0) {
    digits.insert(digits.begin(), char('0' + carry % 10));
    carry /= 10;
  }
}

Expansion Expand(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value) & ~kSignBit;
  const int exponentField = int(bits >> kExponentShift);
  uint32_t mantissa = bits & kMantissaBits;
  int exponent;  // value = mantissa * 2^exponent
  if (exponentField == 0) {
    exponent = kSubnormalExponent;
  } else {
    mantissa |= kHiddenBit;
    exponent = exponentField - kExponentBias;
  }
  std::string digits = std::to_string(mantissa);
  Expansion expansion;
  if (exponent >= 0) {
    for (int i = 0; i < exponent; ++i)
      Multiply(digits, 2);
    expansion.integer = digits;
    return expansion;
  }
  // m / 2^k = m * 5^k / 10^k: the last k digits of m * 5^k are the fraction.
  const size_t k = size_t(-exponent);
  for (size_t i = 0; i < k; ++i)
    Multiply(digits, 5);
  if (digits.size() < k + 1) digits.insert(0, k + 1 - digits.size(), '0');
  expansion.integer = digits.substr(0, digits.size() - k);
  expansion.fraction = digits.substr(digits.size() - k);
  expansion.integer.erase(
      0, std::min(expansion.integer.find_first_not_of('0'), expansion.integer.size() - 1));
  return expansion;
}

// Adds one in the last place of a digit string; true when it carried out of
// the first digit.
bool Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// The dropped digits round up the kept ones when they are a 4, one or more
// 9s, an 8 or a 9, and one more digit that ends the string.
bool EndsInRoundingPattern(const std::string& dropped) {
  const size_t n = dropped.size();
  if (n < 4 || dropped[0] != '4') return false;
  if (dropped[n - 2] != '8' && dropped[n - 2] != '9') return false;
  for (size_t i = 1; i + 2 < n; ++i) {
    if (dropped[i] != '9') return false;
  }
  return true;
}

bool Put(char (&text)[kRealTextSize], const std::string& value) {
  if (value.size() >= kRealTextSize) return false;
  std::memcpy(text, value.c_str(), value.size() + 1);
  return true;
}

}  // namespace

void FormatInt(char (&text)[kIntTextSize], int32_t value) {
  char digits[kIntTextSize];
  int count = 0;
  // Negated as unsigned: -2147483648 has no positive counterpart.
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  do {
    digits[count++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* at = text;
  if (value < 0) *at++ = '-';
  while (count > 0)
    *at++ = digits[--count];
  *at = '\0';
}

void FormatReal(char (&text)[kRealTextSize], int decimals, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const bool negative = (bits & kSignBit) != 0;
  if ((bits & kExponentBits) == kExponentBits) {
    Put(text, (bits & kMantissaBits) != 0 ? "Nan" : negative ? "-Inf" : "+Inf");
    return;
  }
  if (decimals < 0) decimals = 0;
  const Expansion expansion = Expand(value);

  // The significant digits start with the integer part, or right after the
  // point when it is zero; `point` is how many of them precede the point.
  std::string digits;
  size_t point;
  if (expansion.integer != "0") {
    digits = expansion.integer + expansion.fraction;
    point = expansion.integer.size();
  } else {
    digits = expansion.fraction;
    point = 0;
  }
  if (digits.size() < size_t(kSignificantDigits)) {
    digits.append(size_t(kSignificantDigits) - digits.size(), '0');
  }

  // 1. Ten digits, rounding half to even; a tie is only an exact tie.
  std::string kept = digits.substr(0, kSignificantDigits);
  const std::string rest = digits.substr(kSignificantDigits);
  if (!rest.empty() && rest[0] >= '5') {
    const bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
    const bool odd = (kept.back() - '0') % 2 == 1;
    if ((!tie || odd) && Increment(kept)) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++point;
    }
  }
  // Digits of the integer part beyond the ten are zeros.
  if (point > kept.size()) kept.append(point - kept.size(), '0');

  // 2. Rounded after the last decimal wanted.
  const size_t end = point + size_t(decimals);
  std::string shown = kept.substr(0, std::min(end, kept.size()));
  if (end < kept.size()) {
    const std::string dropped = kept.substr(end);
    if ((dropped[0] >= '5' || EndsInRoundingPattern(dropped)) && Increment(shown)) {
      shown.insert(shown.begin(), '1');
      ++point;
    }
  }
  shown.append(point + size_t(decimals) - shown.size(), '0');

  // 3. Sign, integer digits (at least "0"), point, decimals.
  std::string result = negative ? "-" : "";
  result += point == 0 ? "0" : shown.substr(0, point);
  if (decimals > 0) result += "." + shown.substr(point);
  if (!Put(text, result)) Put(text, kRealTooLong);
}

void FormatVersion(char (&text)[kVersionTextSize], uint16_t version) {
  const unsigned major = version >> 8, minor = version & 0xFF;
  char* at = text;
  if (major >= 0x10) *at++ = kHexDigits[major >> 4];
  *at++ = kHexDigits[major & 0xF];
  *at++ = '.';
  *at++ = kHexDigits[minor >> 4];
  *at++ = kHexDigits[minor & 0xF];
  *at = '\0';
}
