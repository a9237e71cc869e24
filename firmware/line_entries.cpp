#include "firmware/line_entries.h"

#include <map>
#include <string_view>

#include "texts/utf8_text.h"
#include "texts/windows1250_text.h"

namespace {

using Problem = LineEntryProblem;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The text with each byte of no UTF-8 character as U+FFFD, cut to the
// quoted length in characters.
std::string Quotable(const std::string& text) {
  std::string quoted;
  size_t characters = 0;
  for (size_t at = 0; at < text.size();) {
    if (characters == kMaxQuotedLength) return quoted + "...";
    const Utf8Char c = DecodeUtf8(text, at);
    quoted += c.valid ? text.substr(at, c.length) : kReplacement;
    at += c.length;
    ++characters;
  }
  return quoted;
}

// The offset of the first byte of no UTF-8 character, with `characters`
// the count before it; false when there is none.
bool FirstBadByte(const std::string& text, size_t& characters) {
  characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) {
    const Utf8Char c = DecodeUtf8(text, at);
    if (!c.valid) return true;
    at += c.length;
  }
  return false;
}

size_t CharacterCount(const std::string& text) {
  size_t characters = 0;
  FirstBadByte(text, characters);
  return characters;
}

class EntryReader {
 public:
  EntryReader(DeviceNaming naming, LineEntries& entries) : naming(naming), entries(entries) {}

  void Take(const IniSetting& setting) {
    Problem problem;
    problem.line = setting.line;
    problem.name = Quotable(setting.name);
    size_t before = 0;
    if (FirstBadByte(setting.name, before)) {
      Tell(problem, Problem::Kind::kNotUtf8, setting.nameColumn + int(before));
      return;
    }
    if (FirstBadByte(setting.value, before)) {
      Tell(problem, Problem::Kind::kNotUtf8, setting.valueColumn + int(before));
      return;
    }
    std::string shown;
    if (!Windows1250Text(setting.name, shown, problem.character)) {
      Tell(problem, Problem::Kind::kNameNotShown);
      return;
    }
    if (CharacterCount(setting.name) > kMaxLineNameLength) {
      Tell(problem, Problem::Kind::kNameTooLong);
      return;
    }
    LineAddress address;
    if (!ParseLineAddress(setting.value, naming, address, problem.refusal)) {
      Tell(problem, Problem::Kind::kBadAddress);
      return;
    }
    const auto [first, added] = lineOfName.emplace(IniLowerCase(setting.name), setting.line);
    if (!added) {
      problem.firstLine = first->second;
      Tell(problem, Problem::Kind::kRepeatedName);
      return;
    }
    entries.lines.push_back({setting.name, shown, address, setting.line});
  }

 private:
  void Tell(Problem& problem, Problem::Kind kind, int column = 0) {
    problem.kind = kind;
    problem.column = column;
    entries.problems.push_back(problem);
  }

  DeviceNaming naming;
  LineEntries& entries;
  std::map<std::string, int> lineOfName;  // of the names listed
};

}  // namespace

bool ReadLineEntries(const std::string& text, DeviceNaming naming, LineEntries& entries,
                     FirmwareFileProblem& problem) {
  LineEntries read;
  EntryReader reader(naming, read);
  const auto take = [&](const IniSetting& setting, FirmwareFileProblem&) {
    if (std::string_view(setting.section) == kLinesSection) reader.Take(setting);
    return true;
  };
  if (!ScanIni(text, take, problem)) return false;
  entries = std::move(read);
  return true;
}
