/*
 * Maps a parity index to its keyword or capital letter and parses either back, all from one
 * keyword table, so both directions agree.
 */
#include "transmitter/comm_names.h"

#include <cctype>

#include "transmitter/comm_settings.h"

namespace {

// The position is the parity index, so the order must not change. The first letters must stay
// distinct, since ParseParity takes a single letter for its keyword.
const char* const kParityKeywords[kParityIndexCount] = {"none", "odd", "even", "mark"};

std::string Lower(const std::string& text) {
  std::string lower;
  for (char c : text)
    lower += char(std::tolower(uint8_t(c)));
  return lower;
}

}  // namespace

const char* ParityKeyword(uint8_t parityIndex) {
  return parityIndex < kParityIndexCount ? kParityKeywords[parityIndex] : "?";
}

char ParityLetter(uint8_t parityIndex) {
  return parityIndex < kParityIndexCount
             ? char(std::toupper(uint8_t(kParityKeywords[parityIndex][0])))
             : '?';
}

// parityIndex is written only on a match: "E" becomes "e", the first letter of "even", and gives
// 2. Empty text matches nothing.
bool ParseParity(const std::string& text, uint8_t& parityIndex) {
  const std::string lower = Lower(text);
  for (uint8_t i = 0; i < kParityIndexCount; ++i) {
    const std::string keyword = kParityKeywords[i];
    if (lower == keyword || lower == keyword.substr(0, 1)) {
      parityIndex = i;
      return true;
    }
  }
  return false;
}
