// The Modbus exception codes that the simulated transmitter answers with.
#pragma once

#include <cstdint>

namespace sim {

constexpr uint8_t kNoException = 0;
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
// A guarded register written without the unlock sequence just before: the
// device is able to take the value but refuses to.
constexpr uint8_t kLockedException = 4;

}  // namespace sim
