// Numbers on the command lines of zv3 and zv3sim and in zv3sim's control
// commands, read one way: decimal digits, or hexadecimal digits after "0x"
// where a value takes them; a leading zero is decimal, not octal. No sign,
// no spaces. Pure.
#pragma once

#include <cstdint>
#include <string>

// Decimal digits only, within [min, max].
bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);
// Decimal, or hexadecimal after "0x" (or "0X"), within [min, max].
bool ParseNumber(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);

// The same, false with `why`: "\"0\" is not a whole number from 1 to 247",
// "... is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)".
bool WholeValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                std::string& why);
bool NumberValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                 std::string& why);

// The same as readers of option rules, into a value of the field's type.
template <auto Read, typename Value, uint64_t Min, uint64_t Max>
bool ReadInto(const std::string& text, Value& value, std::string& why) {
  uint64_t number;
  if (!Read(text, Min, Max, number, why)) return false;
  value = Value(number);
  return true;
}
template <typename Value, uint64_t Min, uint64_t Max>
constexpr auto WholeIn = ReadInto<WholeValue, Value, Min, Max>;
template <typename Value, uint64_t Min, uint64_t Max>
constexpr auto NumberIn = ReadInto<NumberValue, Value, Min, Max>;

// A finite real number as C writes one ("-12.5", "85", "1e2"), the whole text.
bool ParseReal(const std::string& text, double& value);

// `text` in double quotes, as every message quotes what it was given. The
// user information of a URL in it (between "://" and an '@' before the
// host's end) is told as "...": a password given by mistake is never
// told back.
std::string Quoted(const std::string& text);
// "1-247": a range as help texts give it.
std::string RangeText(uint64_t min, uint64_t max);
