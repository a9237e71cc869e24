// The plan of `zv3 scan`: the order in which it tries rates, parities and
// addresses, the time-out of one try, and what the whole scan may take.
// Pure.
//
// Order: the transmitter's default 19200 bit/s first, then the other rates
// outwards from it, the faster of two neighbours first (38400, 9600, 57600,
// 4800, 115200, 2400, 1200): a changed rate is most often one step from
// the default. At each rate even parity (the default), odd, none, mark;
// at each of those every address 1-247.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/comm_types.h"
#include "link/line.h"
#include "transmitter/comm_settings.h"

constexpr unsigned kScanAddressCount = kMaxSlaveAddress - kMinSlaveAddress + 1;

struct LineSetting {
  uint8_t baudIndex, parityIndex;
};

// With `onlyBaud` or `onlyParity`, the settings with that rate or parity.
std::vector<LineSetting> ScanOrder(std::optional<uint8_t> onlyBaud = {},
                                   std::optional<uint8_t> onlyParity = {});

// One try is one identity request to one address. Its reply must begin
// within the time the request takes on the line, the silence after it and
// `waitMs` for the transmitter to answer, rather than the master's full
// budget.
LineTimeouts ScanTimeouts(uint32_t baudRate, uint32_t waitMs);
// What a try costs when nobody answers, on a line that allows a reply
// `allowanceMs` more than its wire time (a line behind the network; 0 on
// a serial port).
uint32_t SilentTryMs(uint32_t baudRate, uint32_t waitMs, uint32_t allowanceMs = 0);
// What a change of the line's rate or parity costs before the first try at
// it. The driver reinitialises the port for it (SetCommState; tcsetattr on
// Linux): on a USB adapter a control transfer each for the rate, the data
// format, the flow control and the modem lines, each answered no sooner
// than the next 1 ms frame of a full-speed bus, and some drivers also wait
// for the chip to confirm. 20 ms is an allowance above that sum, not a
// figure measured on one adapter; a scan's tries at one setting cost none,
// since they set only their time-outs.
constexpr uint32_t kLineSettingChangeMs = 20;

// Every try silent, and a change of setting before each setting's first:
// the longest the scan can take.
uint64_t WorstCaseMs(const std::vector<LineSetting>& order, uint32_t waitMs,
                     uint32_t allowanceMs = 0);

// "1 h 2 min 5 s", "8 min 17 s", "45 s": rounded up to whole seconds.
std::string DurationText(uint64_t ms);
// "about 3 s at 1200 bit/s": requests that keep the line `us` busy.
std::string LineTimeText(int64_t us, uint32_t baudRate);
