// How a transmitter is reached: baud rate, parity and slave address. The
// transmitter's own communication registers hold the same numbers.
#pragma once

#include <cstdint>

// The rates a ZV3 transmitter speaks, by baud index (its baud register holds
// the index).
constexpr uint32_t BaudRateTable[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr uint8_t kBaudIndexCount = sizeof BaudRateTable / sizeof BaudRateTable[0];

// Parity indexes are the Win32 DCB parity codes NOPARITY ... MARKPARITY, and
// the transmitter's parity register holds the same numbers.
constexpr uint8_t kParityIndexCount = 4;

constexpr uint8_t kMinSlaveAddress = 1;
constexpr uint8_t kMaxSlaveAddress = 247;
// Every unit hears a request to it, and none answers.
constexpr uint8_t kBroadcastAddress = 0;

struct CommSettings {
  uint8_t baudIndex;    // into BaudRateTable
  uint8_t parityIndex;  // 0 none, 1 odd, 2 even, 3 mark
  uint8_t address;      // slave address
};

// What the tool starts with: 19200 bit/s, even parity, address 1.
constexpr CommSettings kDefaultCommSettings = {4, 2, 1};
