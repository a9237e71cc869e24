#include "cmdline/option_rules.h"

namespace cmdline {

namespace {

constexpr size_t kHelpIndent = 2;
// Between a synopsis too long for its column and its description.
constexpr size_t kHelpGap = 2;

}  // namespace

std::string ProblemText(const Problem& problem, const std::string& program) {
  const std::string option = "--" + problem.option;
  switch (problem.kind) {
    case Problem::kNone: break;
    case Problem::kUnknownOption: return program + " has no option " + option;
    case Problem::kAmbiguousOption:
      return problem.argument + " may be any of " + problem.why + "; give more of its name";
    case Problem::kMissingValue: return option + " needs a value";
    case Problem::kUnwantedValue: return option + " takes no value";
    case Problem::kRepeated: return option + " is given twice";
    case Problem::kBadValue: return option + ": " + problem.why;
    case Problem::kMissingOption: return option + " is required";
    case Problem::kUnexpectedArgument: return "unexpected argument \"" + problem.argument + "\"";
    case Problem::kBadArgument: return problem.why;
  }
  return "";
}

std::string OptionHelp(const std::string& synopsis, const std::string& help, size_t width) {
  std::string head = std::string(kHelpIndent, ' ') + synopsis;
  head +=
      head.size() + 1 <= width ? std::string(width - head.size(), ' ') : std::string(kHelpGap, ' ');
  std::string text;
  size_t from = 0;
  while (from < help.size()) {
    const size_t end = help.find('\n', from);
    const std::string line = help.substr(from, end == std::string::npos ? end : end - from);
    if (!text.empty()) head = line.empty() ? "" : std::string(width, ' ');
    text += head + line + "\n";
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return text;
}

namespace detail {

Match FindRule(const std::vector<std::string>& names, const std::vector<char>& letters,
               const std::string& name, char letter, bool abbreviations) {
  Match match;
  for (size_t i = 0; i < names.size(); ++i) {
    if ((letter != 0 && letters[i] == letter) || (letter == 0 && names[i] == name)) {
      match.index = i;
      return match;
    }
  }
  match.problem = Problem::kUnknownOption;
  if (!abbreviations || letter != 0 || name.empty()) return match;
  std::optional<size_t> only;
  size_t count = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].compare(0, name.size(), name) != 0) continue;
    only = i;
    ++count;
    match.candidates += (match.candidates.empty() ? "--" : ", --") + names[i];
  }
  if (count == 1) {
    match.index = only;
    match.candidates.clear();
  } else if (count > 1) {
    match.problem = Problem::kAmbiguousOption;
  }
  return match;
}

}  // namespace detail

}  // namespace cmdline
