// The values of zv3's own options, from their text to what the commands
// take. Each returns false with `why` (naming the value and what would do)
// for a text that is not accepted. Pure.
#pragma once

#include <cstdint>
#include <string>

#include "link/line_address.h"

// Seconds from 0.1 to a day, with up to three decimals, as milliseconds.
bool IntervalValue(const std::string& text, uint32_t& ms, std::string& why);
constexpr uint32_t kMinLogIntervalMs = 0;  // as fast as the line allows
constexpr uint32_t kMaxLogIntervalSeconds = 24 * 3600;
// The same the other way: 100 is "0.1", 1000 "1".
std::string IntervalText(uint32_t ms);

// A line as ParseLineAddress takes it apart: a serial port whose name
// fits the platform's device path (11 characters on Win32), or a line
// behind the network, whatever its length.
bool LineValue(const std::string& text, LineAddress& line, std::string& why);

// The name of a file the command reads or writes: any text but an empty one.
bool FileNameValue(const std::string& text, std::string& path, std::string& why);
