// A request frame as a line for the user: its bytes in hexadecimal and what
// it asks, "01 06 01 00 00 05 48 35  write register 256 (filter) = 5".
// Pure.
#pragma once

#include <cstdint>
#include <string>

std::string RequestLine(const uint8_t* frame, uint16_t size);

// "register 256", "registers 784-803".
std::string RegistersText(uint16_t first, size_t count);
