#include "firmware/firmware_ini.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "runtime/text_place.h"

namespace {

using Problem = FirmwareFileProblem;

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kBlanks[] = " \t";
constexpr uint32_t kMaxWord = 0xFFFF;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Quotable(const std::string& text) {
  return text.size() <= kMaxQuotedLength ? text : text.substr(0, kMaxQuotedLength) + "...";
}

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

uint16_t* SettingOf(FirmwareCodes& codes, const std::string& lowerName) {
  uint16_t* const places[] = {&codes.unlock[0], &codes.unlock[1], &codes.restart};
  for (size_t i = 0; i < std::size(places); ++i) {
    if (lowerName == kFirmwareSettingNames[i]) return places[i];
  }
  return nullptr;
}

// Notepad's "Unicode" is UTF-16, with its byte order mark or, from other
// editors, without: then the NULs of its ASCII characters stand on one side
// of each pair of bytes, in most pairs. A stray NUL in a text is not that.
bool LooksWide(const std::string& text) {
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) return true;
  size_t nuls[2] = {0, 0};
  for (size_t at = 0; at < text.size(); ++at)
    nuls[at % 2] += text[at] == '\0';
  const size_t pairs = text.size() / 2;
  for (int side : {0, 1}) {
    if (pairs > 0 && nuls[side] * 2 >= pairs && nuls[1 - side] == 0) return true;
  }
  return false;
}

class IniReader {
 public:
  IniReader(FirmwareCodes codes, Problem& problem) : codes(codes), problem(problem) {}

  bool Line(const std::string& raw) {
    ++number;
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return true;
    if (line[0] == '[') return Section(line);
    const size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    if (equals == std::string::npos || name.empty())
      return Fail(Problem::Kind::kNotALine, "", line);
    return Setting(name, Trimmed(line.substr(equals + 1)));
  }

  const FirmwareCodes& Codes() const { return codes; }

 private:
  bool Section(const std::string& line) {
    const size_t close = line.find(']');
    if (close == std::string::npos || close + 1 != line.size()) {
      return Fail(Problem::Kind::kNotALine, "", line);
    }
    const std::string name = Trimmed(line.substr(1, close - 1));
    inFirmware = Lower(name) == kFirmwareSection;
    return inFirmware || Fail(Problem::Kind::kUnknownSection, name, "");
  }

  bool Setting(const std::string& name, const std::string& value) {
    if (!inFirmware) return Fail(Problem::Kind::kOutsideSection, name, "");
    const std::string key = Lower(name);
    uint16_t* const setting = SettingOf(codes, key);
    if (setting == nullptr) return Fail(Problem::Kind::kUnknownSetting, name, "");
    if (!given.insert(key).second) return Fail(Problem::Kind::kRepeatedSetting, name, "");
    return ParseWord(value, *setting) || Fail(Problem::Kind::kBadNumber, name, value);
  }

  bool Fail(Problem::Kind kind, const std::string& name, const std::string& text) {
    problem = {kind, number, Quotable(name), Quotable(text)};
    return false;
  }

  FirmwareCodes codes;
  Problem& problem;
  int number = 0;
  bool inFirmware = false;
  std::set<std::string> given;
};

}  // namespace

bool ReadFirmwareIni(const std::string& text, FirmwareCodes& codes, Problem& problem) {
  if (LooksWide(text)) {
    problem = {Problem::Kind::kWideText, 0, "", ""};
    return false;
  }
  const size_t start = text.rfind(kUtf8Mark, 0) == 0 ? sizeof kUtf8Mark - 1 : 0;
  if (const size_t nul = text.find('\0', start); nul != std::string::npos) {
    // The mark is no character of the first line's.
    const TextPlace place = PlaceOf(std::string_view(text).substr(start), nul - start);
    problem = {Problem::Kind::kNulByte, int(place.line), "", "", int(place.column)};
    return false;
  }
  IniReader reader(codes, problem);
  for (size_t at = start; at <= text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (!reader.Line(text.substr(at, end - at))) return false;
    at = end + std::max<size_t>(LineEndAt(text, end), 1);
  }
  codes = reader.Codes();
  return true;
}

std::string FirmwareSettingList() {
  std::string list;
  for (const char* name : kFirmwareSettingNames)
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}
