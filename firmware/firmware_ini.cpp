#include "firmware/firmware_ini.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <string_view>

namespace {

using Problem = FirmwareFileProblem;

constexpr uint32_t kMaxWord = 0xFFFF;

// The value of `c` as a digit of `base`; false for no digit of it.
bool DigitValue(char c, int base, int& digit) {
  const int value = std::isdigit(static_cast<unsigned char>(c))    ? c - '0'
                    : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                   : base;
  if (value >= base) return false;
  digit = value;
  return true;
}

// Decimal, or hexadecimal after 0x. No sign; a leading zero is not octal.
bool ParseWord(const std::string& text, uint16_t& word) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const int base = hex ? 16 : 10;
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return false;
  uint32_t value = 0;
  for (char c : digits) {
    int digit;
    if (!DigitValue(c, base, digit)) return false;
    value = value * uint32_t(base) + uint32_t(digit);
    if (value > kMaxWord) return false;
  }
  word = uint16_t(value);
  return true;
}

// The places stand in the order of kFirmwareSettingNames, which the shared index relies on; a new
// setting goes at the same position in both.
uint16_t* SettingOf(FirmwareCodes& codes, const std::string& lowerName) {
  uint16_t* const places[] = {&codes.unlock[0], &codes.unlock[1], &codes.restart};
  for (size_t i = 0; i < std::size(places); ++i) {
    if (lowerName == kFirmwareSettingNames[i]) return places[i];
  }
  return nullptr;
}

}  // namespace

bool ReadFirmwareIni(const std::string& text, FirmwareCodes& codes, Problem& problem) {
  FirmwareCodes read = codes;
  std::set<std::string> given;
  const auto take = [&](const IniSetting& setting, Problem& refusal) {
    if (std::string_view(setting.section) != kFirmwareSection) return true;
    const std::string key = IniLowerCase(setting.name);
    uint16_t* const place = SettingOf(read, key);
    Problem::Kind kind = Problem::Kind::kNone;
    if (place == nullptr) {
      kind = Problem::Kind::kUnknownSetting;
    } else if (!given.insert(key).second) {
      kind = Problem::Kind::kRepeatedSetting;
    } else if (!ParseWord(setting.value, *place)) {
      refusal = SettingProblem(Problem::Kind::kBadNumber, setting, setting.name, setting.value);
      return false;
    }
    if (kind == Problem::Kind::kNone) return true;
    refusal = SettingProblem(kind, setting, setting.name, "");
    return false;
  };
  if (!ScanIni(text, take, problem)) return false;
  codes = read;
  return true;
}

std::string FirmwareSettingList() {
  std::string list;
  for (const char* name : kFirmwareSettingNames)
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}
