#include "cmdline/option_values.h"

#include "cmdline/number_value.h"
#include "runtime/time_units.h"
#include "transmitter/transmitter.h"

namespace {

constexpr size_t kIntervalDecimals = 3;  // milliseconds
constexpr char kWin32DevicePrefix[] = "\\\\.\\";

}  // namespace

bool IntervalValue(const std::string& text, uint32_t& ms, std::string& why) {
  const size_t point = text.find('.');
  const bool hasPoint = point != std::string::npos;
  const std::string whole = text.substr(0, point);
  std::string fraction = hasPoint ? text.substr(point + 1) : "";
  uint64_t seconds = 0, thousandths = 0;
  // ".1" is 0.1 s, as people write it.
  const bool noWhole = whole.empty() && hasPoint;
  bool ok = (noWhole || ParseWhole(whole, 0, kMaxLogIntervalSeconds, seconds)) &&
            fraction.size() <= kIntervalDecimals && !(hasPoint && fraction.empty());
  if (ok && hasPoint) {
    fraction.append(kIntervalDecimals - fraction.size(), '0');
    ok = ParseWhole(fraction, 0, kMsPerSecond - 1, thousandths);
  }
  const uint64_t total = seconds * kMsPerSecond + thousandths;
  if (ok && total >= kMinLogIntervalMs && total <= kMaxLogIntervalSeconds * kMsPerSecond) {
    ms = uint32_t(total);
    return true;
  }
  why = Quoted(text) + " is not a number of seconds from " + IntervalText(kMinLogIntervalMs) +
        " to " + std::to_string(kMaxLogIntervalSeconds) + " with at most three decimals";
  return false;
}

std::string IntervalText(uint32_t ms) {
  std::string text = std::to_string(ms / kMsPerSecond);
  std::string fraction = std::to_string(ms % kMsPerSecond + kMsPerSecond).substr(1);
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

bool LineValue(const std::string& text, LineAddress& line, std::string& why) {
  LineAddress parsed;
  if (!ParseLineAddress(text, parsed, why)) return false;
  // The serial backend's room for its device path, after the device
  // prefix; a URL is no path.
  const std::string name = text.compare(0, sizeof(kWin32DevicePrefix) - 1, kWin32DevicePrefix) == 0
                               ? text.substr(sizeof(kWin32DevicePrefix) - 1)
                               : text;
  if (!IsNetworkLine(parsed.kind) && name.size() > size_t(Transmitter::kMaxPortNameLength)) {
    why = "the port name is longer than " + std::to_string(Transmitter::kMaxPortNameLength) +
          " characters";
    return false;
  }
  line = parsed;
  return true;
}

bool FileNameValue(const std::string& text, std::string& path, std::string& why) {
  if (text.empty()) {
    why = "the file's name is empty";
    return false;
  }
  path = text;
  return true;
}
