#include "firmware/firmware_problem_text.h"

namespace {

using Kind = FirmwareFileProblem::Kind;

std::string Where(const FirmwareFile& file) {
  const int line = file.problem.line;
  return "the firmware file " + file.path + (line > 0 ? ", line " + std::to_string(line) : "");
}

std::string What(const FirmwareFileProblem& problem) {
  const std::string& name = problem.name;
  switch (problem.kind) {
    case Kind::kUnreadable: return "cannot be read: " + problem.text;
    case Kind::kTooLarge: return "is larger than " + problem.text;
    case Kind::kWideText: return "is saved as UTF-16 (\"Unicode\"); save it as ANSI or UTF-8";
    case Kind::kNulByte:
      return "holds a NUL byte at column " + std::to_string(problem.column) +
             ", which no text file holds; save it again as ANSI or UTF-8";
    case Kind::kNotALine:
      return "\"" + problem.text + "\" is no [section], name = value setting or ; comment";
    case Kind::kUnknownSection:
      return "has an unknown section [" + name + "]; its sections are " + IniSectionList("and");
    case Kind::kOutsideSection:
      return "sets " + name + " outside a section; put it under " + IniSectionList("or");
    case Kind::kUnknownSetting:
      return "has an unknown setting " + name + " (the settings are " + FirmwareSettingList() + ")";
    case Kind::kRepeatedSetting: return "sets " + name + " a second time";
    case Kind::kBadNumber:
      if (problem.text.empty()) return "gives " + name + " no value";
      return "gives " + name + " the value \"" + problem.text +
             "\", which is no 16-bit number (0-65535, or 0x0000-0xFFFF)";
    case Kind::kNone: break;
  }
  return "";
}

}  // namespace

std::string FirmwareProblemText(const FirmwareFile& file) {
  return Where(file) + " " + What(file.problem);
}
