/*
 * Reads option texts strictly, letting a value through only when the whole text fits its form and
 * range. ParseWhole is the base that the other decimal readers build on; NumberValue has a loop of
 * its own because it takes hexadecimal too. Functions with a why word the refusal themselves, so
 * callers can print it as it is. No state is kept between calls.
 */
#include "cli/option_values.h"

#include <cctype>

#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/transmitter.h"

namespace {

constexpr uint64_t kMsPerSecond = 1000;
constexpr size_t kIntervalDecimals = 3;  // milliseconds
constexpr uint64_t kMinLogIntervalMs = 100;
constexpr uint64_t kMaxLogIntervalSeconds = 24 * 3600;
constexpr size_t kMaxDigits = 10;  // enough for any 32-bit value

}  // namespace

bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
  // Ten digits stay far below the limit of 64 bits, so the loop cannot overflow whatever it is
  // given.
  if (text.empty() || text.size() > kMaxDigits) return false;
  value = 0;
  for (char c : text) {
    // The cast matters: isdigit is undefined for a negative char, as the bytes of UTF-8 can be.
    if (!std::isdigit(uint8_t(c))) return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return value >= min && value <= max;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool NumberValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                 std::string& why) {
  // A bare 0x is too short to count as hexadecimal and fails as decimal, at the x. Eight
  // hexadecimal digits fit in the length limit, as the prefix uses two of its ten.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  bool ok = !text.empty() && text.size() <= kMaxDigits;
  value = 0;
  for (size_t i = hex ? 2 : 0; ok && i < text.size(); ++i) {
    const char c = text[i];
    ok = hex ? std::isxdigit(uint8_t(c)) != 0 : std::isdigit(uint8_t(c)) != 0;
    // Means nothing for a refused character, but ok is already false then and the loop ends.
    const uint64_t digit = std::isdigit(uint8_t(c)) ? uint64_t(c - '0')
                                                    : uint64_t(std::tolower(uint8_t(c)) - 'a' + 10);
    value = value * (hex ? 16 : 10) + digit;
  }
  if (ok && value >= min && value <= max) return true;
  why = Quoted(text) + " is not a number from " + std::to_string(min) + " to " +
        std::to_string(max) + " (decimal, or hexadecimal after 0x)";
  return false;
}

bool WholeValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                std::string& why) {
  if (ParseWhole(text, min, max, value)) return true;
  why = Quoted(text) + " is not a whole number from " + std::to_string(min) + " to " +
        std::to_string(max);
  return false;
}

bool AddressValue(const std::string& text, uint8_t& address, std::string& why) {
  uint64_t value;
  if (!WholeValue(text, kMinSlaveAddress, kMaxSlaveAddress, value, why)) return false;
  // Narrowed only after the range check, which keeps a number out of range from wrapping into a
  // valid address.
  address = uint8_t(value);
  return true;
}

bool BaudIndexValue(const std::string& text, uint8_t& index, std::string& why) {
  uint64_t value;
  if (ParseWhole(text, 0, UINT32_MAX, value)) {
    for (uint8_t i = 0; i < kBaudIndexCount; ++i) {
      if (BaudRateTable[i] == value) {
        index = i;
        return true;
      }
    }
  }
  why = Quoted(text) + " is not a rate the transmitter speaks (";
  for (uint8_t i = 0; i < kBaudIndexCount; ++i)
    why += (i ? ", " : "") + std::to_string(BaudRateTable[i]);
  why += ")";
  return false;
}

bool ParityIndexValue(const std::string& text, uint8_t& index, std::string& why) {
  if (ParseParity(text, index)) return true;
  why = Quoted(text) + " is not a parity (none, odd, even or mark, or n, o, e or m)";
  return false;
}

bool IntervalValue(const std::string& text, uint32_t& ms, std::string& why) {
  const size_t point = text.find('.');
  const bool hasPoint = point != std::string::npos;
  const std::string whole = text.substr(0, point);
  std::string fraction = hasPoint ? text.substr(point + 1) : "";
  uint64_t seconds = 0, thousandths = 0;
  // Both sides of the point need a digit: ".5" and "2." are refused.
  bool ok = ParseWhole(whole, 0, kMaxLogIntervalSeconds, seconds) &&
            fraction.size() <= kIntervalDecimals && !(hasPoint && fraction.empty());
  if (ok && hasPoint) {
    // Padding makes the digits thousandths: "2.05" gives "05", then "050", 50, and 2050 ms in all.
    // Without it 0.5 would count as 5 ms.
    fraction.append(kIntervalDecimals - fraction.size(), '0');
    ok = ParseWhole(fraction, 0, kMsPerSecond - 1, thousandths);
  }
  const uint64_t total = seconds * kMsPerSecond + thousandths;
  // The total is tested again because 86400.5 passes with its whole part in range.
  if (ok && total >= kMinLogIntervalMs && total <= kMaxLogIntervalSeconds * kMsPerSecond) {
    ms = uint32_t(total);
    return true;
  }
  why = Quoted(text) + " is not a number of seconds from 0.1 to " +
        std::to_string(kMaxLogIntervalSeconds) + " with at most three decimals";
  return false;
}

bool PortValue(const std::string& text, std::string& port, std::string& why) {
  if (text.empty()) {
    why = "the port name is empty";
    return false;
  }
  if (text.size() > size_t(Transmitter::kMaxPortNameLength)) {
    why = "the port name is longer than " + std::to_string(Transmitter::kMaxPortNameLength) +
          " characters";
    return false;
  }
  port = text;
  return true;
}
