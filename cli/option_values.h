// The values of zv3's options, from their text to what the transmitter's
// registers hold. Each returns false with `why` (naming the value and what
// would do) for a text that is not accepted. Pure.
#pragma once

#include <cstdint>
#include <string>

// Decimal digits, or hexadecimal after "0x", within [min, max].
bool NumberValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                 std::string& why);

// Decimal digits only, within [min, max].
bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);
bool WholeValue(const std::string& text, uint64_t min, uint64_t max, uint64_t& value,
                std::string& why);

bool AddressValue(const std::string& text, uint8_t& address, std::string& why);
// One of the rates the transmitter speaks, as its baud index.
bool BaudIndexValue(const std::string& text, uint8_t& index, std::string& why);
// "none", "odd", "even" or "mark", or its letter, in any case, as the
// parity index.
bool ParityIndexValue(const std::string& text, uint8_t& index, std::string& why);
// Seconds from 0.1 to a day, with up to three decimals, as milliseconds.
bool IntervalValue(const std::string& text, uint32_t& ms, std::string& why);
// A name that fits the transmitter's device path.
bool PortValue(const std::string& text, std::string& port, std::string& why);

std::string Quoted(const std::string& text);
