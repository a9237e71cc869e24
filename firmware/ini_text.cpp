#include "firmware/ini_text.h"

#include <algorithm>

#include "runtime/text_place.h"

namespace {

using Problem = FirmwareFileProblem;

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kBlanks[] = " \t";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Quotable(const std::string& text) {
  return text.size() <= kMaxQuotedLength ? text : text.substr(0, kMaxQuotedLength) + "...";
}

const char* SectionNamed(const std::string& lowerName) {
  for (const char* section : kIniSections)
    if (lowerName == section) return section;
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

// The column of byte `at` of a line, in characters.
int ColumnOf(const std::string& line, size_t at) { return int(PlaceOf(line, at).column); }

class LineReader {
 public:
  LineReader(const IniVisitor& visit, Problem& problem) : visit(visit), problem(problem) {}

  bool Line(const std::string& raw) {
    ++number;
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return true;
    if (line[0] == '[') return Section(line);
    const size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    if (equals == std::string::npos || name.empty())
      return Fail(Problem::Kind::kNotALine, "", line);
    if (section == nullptr) return Fail(Problem::Kind::kOutsideSection, name, "");
    const std::string value = Trimmed(line.substr(equals + 1));
    const size_t nameAt = raw.find_first_not_of(kBlanks);
    const size_t equalsAt = nameAt + equals;
    const size_t valueAt =
        value.empty() ? equalsAt + 1 : raw.find_first_not_of(kBlanks, equalsAt + 1);
    return visit(
        IniSetting{section, name, value, number, ColumnOf(raw, nameAt), ColumnOf(raw, valueAt)},
        problem);
  }

 private:
  bool Section(const std::string& line) {
    const size_t close = line.find(']');
    if (close == std::string::npos || close + 1 != line.size()) {
      return Fail(Problem::Kind::kNotALine, "", line);
    }
    const std::string name = Trimmed(line.substr(1, close - 1));
    section = SectionNamed(IniLowerCase(name));
    return section != nullptr || Fail(Problem::Kind::kUnknownSection, name, "");
  }

  bool Fail(Problem::Kind kind, const std::string& name, const std::string& text) {
    problem = {kind, number, Quotable(name), Quotable(text)};
    return false;
  }

  const IniVisitor& visit;
  Problem& problem;
  int number = 0;
  const char* section = nullptr;
};

}  // namespace

bool ScanIni(const std::string& text, const IniVisitor& visit, Problem& problem) {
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
  LineReader reader(visit, problem);
  for (size_t at = start; at <= text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (!reader.Line(text.substr(at, end - at))) return false;
    at = end + std::max<size_t>(LineEndAt(text, end), 1);
  }
  return true;
}

Problem SettingProblem(Problem::Kind kind, const IniSetting& setting, const std::string& name,
                       const std::string& text) {
  return {kind, setting.line, Quotable(name), Quotable(text)};
}

std::string IniSectionList(const char* conjunction) {
  std::string list;
  for (size_t i = 0; i < std::size(kIniSections); ++i) {
    if (i > 0)
      list += i + 1 == std::size(kIniSections) ? std::string(" ") + conjunction + " " : ", ";
    list += std::string("[") + kIniSections[i] + "]";
  }
  return list;
}

std::string IniLowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}
