// The rule engine of zv3's and zv3sim's command lines. An option is one
// rule: its name, the name of its value, its help and what it stores; the
// arguments that are not options go to one positional rule. The engine
// finds the rule of each argument and its value and reports what is wrong
// as a Problem, which each program words; what a value means is the rule's
// business. Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cmdline {

// Why a command line was not accepted.
struct Problem {
  enum Kind {
    kNone,
    kUnknownOption,       // argument: as given
    kAmbiguousOption,     // argument: as given; why: the options it may mean
    kMissingValue,        // option
    kUnwantedValue,       // option
    kRepeated,            // option
    kBadValue,            // option, argument (the value), why
    kMissingOption,       // option: a required one
    kUnexpectedArgument,  // argument
    kBadArgument,         // argument, why
  };
  Kind kind = kNone;
  std::string option;  // its name, without "--"
  std::string argument;
  std::string why;
};

// One sentence: "--address: \"0\" is not ...", "--port is required",
// "`program` has no option --frob"; without a hint at the help.
std::string ProblemText(const Problem& problem, const std::string& program);

// Stores a value into the target; false with `why` (naming the value and
// what would do) for one that is not accepted.
template <typename Target>
using Store = std::function<bool(const std::string& value, Target& target, std::string& why)>;

template <typename Target>
struct Rule {
  std::string name;       // without "--"
  std::string valueName;  // "MS" in "--timeout MS"; empty: a switch, without a value
  // Its description in --help, one line or more; empty: not listed.
  std::string help;
  Store<Target> store;
  bool required = false;
  bool repeatable = false;
  // A single-letter name too, given as "-h".
  char letter = 0;
  // Printed before the option in --help, on lines of its own.
  std::string heading = {};
  // Printed after the option's description as it stands.
  std::string details = {};
};

template <typename Target>
using Rules = std::vector<Rule<Target>>;

// The arguments that are not options, by their place among them.
template <typename Target>
using Positional = std::function<bool(size_t position, const std::string& value, Target& target,
                                      std::string& why)>;

template <typename Target>
struct Grammar {
  Rules<Target> rules;
  Positional<Target> positional;  // empty: none are taken
  // A unique beginning of a name names the option ("--temp" for
  // "--temperature"), as getopt takes long options.
  bool abbreviations = false;
};

// A switch, which sets `field` when given.
template <typename Target>
Rule<Target> Switch(std::string name, bool Target::*field, std::string help) {
  return {std::move(name), "", std::move(help),
          [field](const std::string&, Target& t, std::string&) {
            t.*field = true;
            return true;
          }};
}

// Reads an option's text as a value of its field.
template <typename Value>
using Reader = bool (*)(const std::string& text, Value& value, std::string& why);

// An option whose value `read` reads into `field`.
template <typename Target, typename Value>
Rule<Target> Valued(std::string name, std::string valueName, Value Target::*field,
                    Reader<Value> read, std::string help) {
  return {std::move(name), std::move(valueName), std::move(help),
          [field, read](const std::string& text, Target& t, std::string& why) {
            return read(text, t.*field, why);
          }};
}

// The same for a field that is absent until the option is given.
template <typename Target, typename Value>
Rule<Target> Valued(std::string name, std::string valueName, std::optional<Value> Target::*field,
                    Reader<Value> read, std::string help) {
  return {std::move(name), std::move(valueName), std::move(help),
          [field, read](const std::string& text, Target& t, std::string& why) {
            Value value{};
            if (!read(text, value, why)) return false;
            t.*field = value;
            return true;
          }};
}

// One of a group of switches, each of which sets `field` to its own value:
// a second one of the group is refused with `why`.
template <typename Target, typename Value>
Rule<Target> Exclusive(std::string name, std::optional<Value> Target::*field, Value value,
                       std::string why, std::string help) {
  return {std::move(name), "", std::move(help),
          [field, value, why](const std::string&, Target& t, std::string& refusal) {
            if (t.*field) {
              refusal = why;
              return false;
            }
            t.*field = value;
            return true;
          }};
}

// The same for a field that holds `unset` until one of the group is given.
template <typename Target, typename Value>
Rule<Target> Exclusive(std::string name, Value Target::*field, Value value, Value unset,
                       std::string why, std::string help) {
  return {std::move(name), "", std::move(help),
          [field, value, unset, why](const std::string&, Target& t, std::string& refusal) {
            if (t.*field != unset) {
              refusal = why;
              return false;
            }
            t.*field = value;
            return true;
          }};
}

// The rules of a part of the target, such as the link options within a
// command's options, as rules of the whole.
template <typename Target, typename Part>
Rules<Target> Within(Part Target::*part, const Rules<Part>& rules) {
  Rules<Target> lifted;
  for (const Rule<Part>& rule : rules) {
    lifted.push_back(
        {rule.name, rule.valueName, rule.help,
         [part, store = rule.store](const std::string& text, Target& t, std::string& why) {
           return store(text, t.*part, why);
         },
         rule.required, rule.repeatable, rule.letter, rule.heading, rule.details});
  }
  return lifted;
}

template <typename Target>
void Append(Rules<Target>& rules, const Rules<Target>& more) {
  rules.insert(rules.end(), more.begin(), more.end());
}

// The rules' lines in --help: "  --name VALUE" in a column `width` wide,
// then the description, whose further lines are indented as far.
template <typename Target>
std::string RulesHelp(const Rules<Target>& rules, size_t width);

// One option's lines, as RulesHelp writes them.
std::string OptionHelp(const std::string& synopsis, const std::string& help, size_t width);

namespace detail {

// Where an option argument names a rule: the index, or why none.
struct Match {
  std::optional<size_t> index;
  Problem::Kind problem = Problem::kNone;
  std::string candidates;  // of an ambiguous beginning
};
Match FindRule(const std::vector<std::string>& names, const std::vector<char>& letters,
               const std::string& name, char letter, bool abbreviations);

}  // namespace detail

// Applies `args` to `target`, in order; false with `problem` at the first
// argument that is not accepted, or when a required option is missing.
template <typename Target>
bool Parse(const Grammar<Target>& grammar, const std::vector<std::string>& args, Target& target,
           Problem& problem) {
  std::vector<std::string> names;
  std::vector<char> letters;
  for (const Rule<Target>& rule : grammar.rules) {
    names.push_back(rule.name);
    letters.push_back(rule.letter);
  }
  std::vector<bool> given(grammar.rules.size());
  size_t positionals = 0;
  auto fail = [&](Problem::Kind kind, std::string option, std::string argument, std::string why) {
    problem = {kind, std::move(option), std::move(argument), std::move(why)};
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool isLong = arg.compare(0, 2, "--") == 0;
    const bool isLetter = !isLong && arg.size() == 2 && arg[0] == '-';
    detail::Match match;
    std::string name;
    size_t equals = std::string::npos;
    if (isLong) {
      equals = arg.find('=');
      name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      match = detail::FindRule(names, letters, name, 0, grammar.abbreviations);
    } else if (isLetter) {
      match = detail::FindRule(names, letters, "", arg[1], false);
    }
    if (!isLong && !match.index) {
      // Not an option: a single "-x" that names none is an argument too.
      std::string why;
      if (!grammar.positional) return fail(Problem::kUnexpectedArgument, "", arg, "");
      if (!grammar.positional(positionals++, arg, target, why)) {
        return fail(Problem::kBadArgument, "", arg, why);
      }
      continue;
    }
    if (!match.index) return fail(match.problem, name, arg, match.candidates);
    const Rule<Target>& rule = grammar.rules[*match.index];
    if (given[*match.index] && !rule.repeatable)
      return fail(Problem::kRepeated, rule.name, arg, "");
    given[*match.index] = true;
    std::string value;
    if (!rule.valueName.empty()) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return fail(Problem::kMissingValue, rule.name, arg, "");
      }
    } else if (equals != std::string::npos) {
      return fail(Problem::kUnwantedValue, rule.name, arg, "");
    }
    std::string why;
    if (!rule.store(value, target, why)) return fail(Problem::kBadValue, rule.name, value, why);
  }
  for (size_t r = 0; r < grammar.rules.size(); ++r) {
    if (grammar.rules[r].required && !given[r]) {
      return fail(Problem::kMissingOption, grammar.rules[r].name, "", "");
    }
  }
  return true;
}

template <typename Target>
std::string RulesHelp(const Rules<Target>& rules, size_t width) {
  std::string text;
  for (const Rule<Target>& rule : rules) {
    text += rule.heading;
    if (rule.help.empty()) continue;
    const std::string synopsis =
        "--" + rule.name + (rule.valueName.empty() ? "" : " " + rule.valueName);
    text += OptionHelp(synopsis, rule.help, width) + rule.details;
  }
  return text;
}

}  // namespace cmdline
