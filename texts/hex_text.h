// Bytes and words in hexadecimal, upper case, as both tools show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "0A": two digits.
void AppendHexByte(std::string& text, uint8_t byte);
// "01 06 01 00": the bytes of a frame, a space between each two.
std::string HexBytes(const uint8_t* bytes, size_t size);
// "0x0105": at least `digits` digits after "0x".
std::string HexNumber(uint32_t value, int digits);
