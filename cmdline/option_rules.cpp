#include "cmdline/option_rules.h"

#include <algorithm>

#include "cmdline/number_value.h"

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
    case Problem::kUnknownOption:
      return program + " has no option " + option +
             (problem.why.empty() ? "" : "; did you mean --" + problem.why + "?");
    case Problem::kRefusedOption: return program + " takes no " + option + ": " + problem.why;
    case Problem::kAmbiguousOption:
      return problem.argument + " may be any of " + problem.why + "; give more of its name";
    case Problem::kMissingValue: return option + " needs a value";
    case Problem::kUnwantedValue: return option + " takes no value";
    case Problem::kRepeated: return option + " is given twice";
    case Problem::kBadValue: return option + ": " + problem.why;
    case Problem::kMissingOption: return option + " is required";
    case Problem::kUnexpectedArgument: return "unexpected argument " + Quoted(problem.argument);
    case Problem::kBadArgument: return problem.why;
  }
  return "";
}

// Works on a copy of the rules. Each new store owns the old one and first turns the whole target's
// pointer into the part's, so the old store still receives the type it casts to.
std::vector<RuleBase> Lifted(const std::vector<RuleBase>& rules,
                             const std::function<void*(void* target)>& partOf) {
  std::vector<RuleBase> lifted = rules;
  for (RuleBase& rule : lifted) {
    rule.store = [partOf, store = rule.store](const std::string& text, void* target,
                                              std::string& why) {
      return store(text, partOf(target), why);
    };
  }
  return lifted;
}

std::string OptionHelp(const std::string& synopsis, const std::string& help, size_t width) {
  std::string head = std::string(kHelpIndent, ' ') + synopsis;
  // With a width of 16, "  --name N" takes 10 columns and gets 6 spaces. A head that leaves less
  // than the gap runs past the column instead, and the condition also keeps the subtraction from
  // wrapping below zero.
  head += head.size() + kHelpGap <= width ? std::string(width - head.size(), ' ')
                                          : std::string(kHelpGap, ' ');
  std::string text;
  size_t from = 0;
  // A newline at the end of `help` adds no blank line, and an empty `help` gives an empty text,
  // without even the synopsis.
  while (from < help.size()) {
    const size_t end = help.find('\n', from);
    const std::string line = help.substr(from, end == std::string::npos ? end : end - from);
    // The first line keeps the synopsis as its head. Later lines get a blank column, except empty
    // ones, which stay free of trailing spaces.
    if (!text.empty()) head = line.empty() ? "" : std::string(width, ' ');
    text += head + line + "\n";
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return text;
}

namespace {

// The edits (a letter added, dropped, changed, or two swapped) that make
// `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of making the first j letters of `b` from the first i of `a`. The first
  // row and column are pure additions and drops.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours swapped cost one edit instead of two changes: "nmae" is 1 away from "name".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The listed option nearest to a mistyped `name`, when one is near enough
// to be what was meant (a third of its letters wrong at most) and no other
// is as near; empty otherwise.
std::string NearestName(const std::vector<RuleBase>& rules, const std::string& name) {
  constexpr size_t kLettersPerEdit = 3;
  // At least one edit is allowed however short the name is: 4 letters allow 1, 6 allow 2. Starting
  // `best` one above the limit makes the strict comparison below refuse anything farther.
  const size_t most = std::max<size_t>(1, name.size() / kLettersPerEdit);
  std::string nearest;
  size_t best = most + 1;
  bool tied = false;
  for (const RuleBase& rule : rules) {
    // Unlisted options are not suggested; this passes over those made by Refused too, whose help
    // is empty.
    if (rule.help.empty()) continue;
    const size_t distance = EditDistance(name, rule.name);
    if (distance < best) {
      best = distance;
      nearest = rule.name;
      // A nearer name ends a tie between farther ones.
      tied = false;
    } else if (distance == best) {
      tied = true;
    }
  }
  return tied ? "" : nearest;
}

// The rule that an option argument names, at `index`; false with why none
// does: `problem`, and for an ambiguous beginning the options it may mean.
bool FindRule(const std::vector<RuleBase>& rules, const std::string& name, char letter,
              bool abbreviations, size_t& index, Problem::Kind& problem, std::string& candidates) {
  for (size_t i = 0; i < rules.size(); ++i) {
    if ((letter != 0 && rules[i].letter == letter) || (letter == 0 && rules[i].name == name)) {
      index = i;
      return true;
    }
  }
  problem = Problem::kUnknownOption;
  if (!abbreviations || letter != 0 || name.empty()) return false;
  size_t count = 0;
  std::string beginning;  // the names that `name` begins
  for (size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].name.compare(0, name.size(), name) != 0) continue;
    index = i;
    ++count;
    beginning += (beginning.empty() ? "--" : ", --") + rules[i].name;
  }
  if (count == 1) return true;
  if (count > 1) {
    problem = Problem::kAmbiguousOption;
    candidates = beginning;
  }
  return false;
}

}  // namespace

bool ParseRules(const std::vector<RuleBase>& rules, bool abbreviations,
                const std::function<bool(size_t position, const std::string& value,
                                         std::string& why)>& positional,
                const std::vector<std::string>& args, void* target, Problem& problem) {
  std::vector<bool> given(rules.size());
  size_t positionals = 0;
  auto fail = [&](Problem::Kind kind, std::string option, std::string argument, std::string why) {
    problem = {kind, std::move(option), std::move(argument), std::move(why)};
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool isLong = arg.compare(0, 2, "--") == 0;
    const bool isLetter = !isLong && arg.size() == 2 && arg[0] == '-';
    std::string name;
    size_t equals = std::string::npos;
    size_t r = 0;
    bool found = false;
    Problem::Kind unmatched = Problem::kNone;
    std::string candidates;
    if (isLong) {
      equals = arg.find('=');
      name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      found = FindRule(rules, name, 0, abbreviations, r, unmatched, candidates);
    } else if (isLetter) {
      found = FindRule(rules, "", arg[1], false, r, unmatched, candidates);
    }
    if (!isLong && !found) {
      // Not an option: a single "-x" that names none is an argument too.
      std::string why;
      if (!positional) return fail(Problem::kUnexpectedArgument, "", arg, "");
      if (!positional(positionals++, arg, why)) return fail(Problem::kBadArgument, "", arg, why);
      continue;
    }
    if (!found && unmatched == Problem::kUnknownOption && isLong) {
      return fail(unmatched, name, arg, NearestName(rules, name));
    }
    if (!found) return fail(unmatched, name, arg, candidates);
    const std::string& ruleName = rules[r].name;
    if (!rules[r].refusal.empty())
      return fail(Problem::kRefusedOption, ruleName, arg, rules[r].refusal);
    if (given[r] && !rules[r].repeatable) return fail(Problem::kRepeated, ruleName, arg, "");
    given[r] = true;
    std::string value;
    if (!rules[r].valueName.empty()) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return fail(Problem::kMissingValue, ruleName, arg, "");
      }
    } else if (equals != std::string::npos) {
      return fail(Problem::kUnwantedValue, ruleName, arg, "");
    }
    std::string why;
    if (!rules[r].store(value, target, why)) return fail(Problem::kBadValue, ruleName, value, why);
  }
  for (size_t r = 0; r < rules.size(); ++r) {
    if (rules[r].required && !given[r]) return fail(Problem::kMissingOption, rules[r].name, "", "");
  }
  return true;
}

std::string RulesHelp(const std::vector<RuleBase>& rules, size_t width) {
  std::string text;
  for (const RuleBase& rule : rules) {
    // Added before the check for help, so the heading of an unlisted rule is still printed.
    text += rule.heading;
    if (rule.help.empty()) continue;
    const std::string synopsis =
        "--" + rule.name + (rule.valueName.empty() ? "" : " " + rule.valueName);
    text += OptionHelp(synopsis, rule.help, width) + rule.details;
  }
  return text;
}

}  // namespace cmdline
