/*
 * Builds the list of rate and parity settings a scan goes through and works out how long its tries
 * may take. ScanOrder gives the settings; WorstCaseMs walks them and charges each one a setting
 * change plus a silent try per address, priced by SilentTryMs from the same ScanTimeouts the tries
 * run with. Nothing here holds state, so the functions can be called in any order.
 */
#include "cli/scan_plan.h"

#include "link/modbus_master.h"
#include "runtime/time_units.h"

namespace {

constexpr uint8_t kParityOrder[] = {EVENPARITY, ODDPARITY, NOPARITY, MARKPARITY};
static_assert(kParityOrder[0] == kDefaultCommSettings.parityIndex);
static_assert(sizeof kParityOrder == kParityIndexCount);

// The silence of 3.5 characters before the answer, rounded up. The master
// itself waits out the request's own time on the line first.
constexpr uint32_t kLeadCharacters = 4;
constexpr uint32_t kRequestSize = 8;
constexpr uint64_t kSecondsPerMinute = 60, kSecondsPerHour = 3600;

// Rounds up, so that a time-out or estimate is never cut short: 1001 / 1000 gives 2, and 0 gives
// 0. `b` must not be 0.
uint32_t CeilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

}  // namespace

std::vector<LineSetting> ScanOrder(std::optional<uint8_t> onlyBaud,
                                   std::optional<uint8_t> onlyParity) {
  std::vector<uint8_t> rates = {kDefaultCommSettings.baudIndex};
  // Ends once every rate is in. With the default at index 4 of 8 the order is 4, 5, 3, 6, 2, 7, 1,
  // 0: step 4 would reach index 8, which is skipped, and adds only 0.
  for (int step = 1; rates.size() < kBaudIndexCount; ++step) {
    const int faster = kDefaultCommSettings.baudIndex + step;
    const int slower = kDefaultCommSettings.baudIndex - step;
    if (faster < kBaudIndexCount) rates.push_back(uint8_t(faster));
    if (slower >= 0) rates.push_back(uint8_t(slower));
  }
  std::vector<LineSetting> order;
  for (uint8_t rate : rates) {
    for (uint8_t parity : kParityOrder) {
      // A filter that is not given falls back to the loop's own value and so matches everything.
      if (onlyBaud.value_or(rate) == rate && onlyParity.value_or(parity) == parity) {
        order.push_back({rate, parity});
      }
    }
  }
  return order;
}

LineTimeouts ScanTimeouts(uint32_t baudRate, uint32_t waitMs) {
  LineTimeouts timeouts = ModbusMaster::TimeoutsFor(baudRate);
  // Only the constant part is replaced; the time per byte stays the master's for this rate.
  timeouts.readConstantMs =
      CeilDiv(uint64_t(kLeadCharacters) * modbus::kBitsPerCharacter * kMsPerSecond, baudRate) +
      waitMs;
  return timeouts;
}

uint32_t SilentTryMs(uint32_t baudRate, uint32_t waitMs, uint32_t allowanceMs) {
  // The master gives up when the reply's header has not come in time
  // after the request has left, the line's allowance included.
  const LineTimeouts timeouts = ScanTimeouts(baudRate, waitMs);
  // WireUs is in microseconds, so the divisor of 1000 makes milliseconds of it.
  return CeilDiv(uint64_t(modbus::WireUs(baudRate, kRequestSize)), kMsPerSecond) +
         modbus::kReplyHeaderSize * timeouts.readPerByteMs + timeouts.readConstantMs + allowanceMs;
}

uint64_t WorstCaseMs(const std::vector<LineSetting>& order, uint32_t waitMs, uint32_t allowanceMs) {
  uint64_t total = 0;
  for (const LineSetting& setting : order)
    total += kLineSettingChangeMs +
             uint64_t(kScanAddressCount) *
                 SilentTryMs(BaudRateTable[setting.baudIndex], waitMs, allowanceMs);
  return total;
}

std::string DurationText(uint64_t ms) {
  // Rounded before it is split, so that seconds carry over: 59001 ms becomes 60 s and reads "1 min
  // 0 s", not "0 min 60 s".
  const uint64_t seconds = (ms + kMsPerSecond - 1) / kMsPerSecond;
  const uint64_t hours = seconds / kSecondsPerHour;
  const uint64_t minutes = seconds % kSecondsPerHour / kSecondsPerMinute;
  std::string text;
  if (hours > 0) text += std::to_string(hours) + " h ";
  // Zero minutes are still shown after hours: "1 h 0 min 5 s".
  if (hours > 0 || minutes > 0) text += std::to_string(minutes) + " min ";
  return text + std::to_string(seconds % kSecondsPerMinute) + " s";
}

std::string LineTimeText(int64_t us, uint32_t baudRate) {
  return "about " + DurationText(uint64_t((us + kUsPerMs - 1) / kUsPerMs)) + " at " +
         std::to_string(baudRate) + " bit/s";
}
