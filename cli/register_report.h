// The report of `zv3 read`: registers as they are, one a line, as decimal
// and hexadecimal, with what the register holds and, at the first of each
// pair, the single the pair forms (low word first, as the transmitter sends
// 32-bit values). Pure.
//
//   Register  Decimal  Hex     Single      Holds
//         32        0  0x0000  25          temperature
//         33    16840  0x41C8              temperature
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transmitter/register_names.h"

struct RegisterRead {
  zv3::RegisterKind kind;
  uint16_t first;
  std::vector<uint16_t> words;
};

std::string RegisterText(const RegisterRead& read);
std::string RegisterJson(const RegisterRead& read);

// The shortest decimal text that reads back as `value` ("108.38"); "nan"
// for a NaN, "inf" or "-inf".
std::string SingleText(float value);
