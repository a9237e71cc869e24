/*
 * Reads a typed number strictly, the whole text or nothing, and formats values with a fixed number
 * of decimals, which for temperatures are then trimmed.
 */
#include "config/typed_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr char kSpaces[] = " \t";
constexpr int kResistanceDecimals = 3;
constexpr int kTemperatureDecimals = 2;

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::optional<double> TypedNumber(const std::string& text) {
  const size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string::npos) return std::nullopt;
  std::string number = text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
  for (char& c : number) {
    // Only a decimal comma passes: "1,234.5" gets two points, and parsing stops at the second.
    if (c == ',') c = '.';
  }
  // from_chars takes no sign of its own for a positive number.
  const size_t start = number[0] == '+' && number.size() > 1 && number[1] != '-' ? 1 : 0;
  double value = 0.0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data() + start, end, value);
  // Parsing "12a" succeeds but stops at the "a", hence the test of the end; "inf" and "nan" parse
  // too, hence the last one.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string ResistanceText(double ohms) { return Fixed(ohms, kResistanceDecimals); }

std::string TemperatureText(double degrees) {
  std::string text = Fixed(degrees, kTemperatureDecimals);
  // The point ends the loop, so "20.00" becomes "20." and keeps its whole part.
  while (text.back() == '0')
    text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}
