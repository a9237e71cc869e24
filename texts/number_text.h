// The texts of numbers shown to the user, independent of the user's
// locale: integers, fixed-point numbers with "." and a count of decimals,
// and firmware versions.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kIntTextSize = 15;     // at most 11 characters and the terminator
constexpr size_t kRealTextSize = 31;    // at most 30 characters and the terminator
constexpr size_t kVersionTextSize = 6;  // at most 5 characters and the terminator

// "-2147483648" ... "2147483647".
void FormatInt(char (&text)[kIntTextSize], int32_t value);

// The fixed-point text of a single with `decimals` decimals: its exact
// decimal expansion cut to ten digits, then rounded after the last decimal.
// "Nan", "+Inf", "-Inf" for those values; a text that would not fit shows
// kRealTooLong instead.
void FormatReal(char (&text)[kRealTextSize], int decimals, float value);
extern const char kRealTooLong[];

// "%lx.%02lx" of the high and the low byte: 0x0105 is "1.05", 0x0A0F "a.0f".
void FormatVersion(char (&text)[kVersionTextSize], uint16_t version);
