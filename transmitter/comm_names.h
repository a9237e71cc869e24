// The parities on command lines and in JSON: "none", "odd", "even", "mark",
// or their letters N, O, E, M, as serial tools write them ("19200 8E1").
#pragma once

#include <cstdint>
#include <string>

// "none" ... "mark"; "?" for an index outside them.
const char* ParityKeyword(uint8_t parityIndex);
// 'N', 'O', 'E', 'M'; '?' for an index outside them.
char ParityLetter(uint8_t parityIndex);
// A keyword or a letter, in any case.
bool ParseParity(const std::string& text, uint8_t& parityIndex);
