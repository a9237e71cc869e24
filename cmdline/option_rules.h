// The rule engine of zv3's and zv3sim's command lines. An option is one
// rule: its name, the name of its value, its help and what it stores; the
// arguments that are not options go to one positional rule. The engine
// finds the rule of each argument and its value and reports what is wrong
// as a Problem, which each program words; what a value means is the rule's
// business. Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace cmdline {

// Why a command line was not accepted.
struct Problem {
  enum Kind {
    kNone,
    kUnknownOption,       // argument: as given; why: the nearest option's name, if one is near
    kRefusedOption,       // option: one taken by other commands; why: what to use instead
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

// Where a rule stands in its command's usage line, which is made from the
// rules (usage_line.h). The rules of one group stand together, at the
// place of the first of them.
struct UsageGroup {
  enum Kind {
    kAlone,           // by itself: "--name VALUE", in brackets unless required
    kOptionalChoice,  // at most one of the group: "[--csv|--jsonl]"
    kRequiredChoice,  // one of the group, which the command's check asks for
    kNamed,           // any of the group, under its name: "[LINK]..."
  };
  Kind kind = kAlone;
  std::string name = {};  // the group's; what a kNamed group shows
};

// A rule as the engine keeps it, whatever its target.
struct RuleBase {
  std::string name;       // without "--"
  std::string valueName;  // "MS" in "--timeout MS"; empty: a switch, without a value
  // Its description in --help, one line or more; empty: not listed.
  std::string help;
  // Stores a value into the target the rule was made for; false with `why`
  // (naming the value and what would do) for one that is not accepted.
  std::function<bool(const std::string& value, void* target, std::string& why)> store;
  bool required = false;
  bool repeatable = false;
  // A single-letter name too, given as "-h".
  char letter = 0;
  // Printed before the option in --help, on lines of its own.
  std::string heading = {};
  // Printed after the option's description as it stands.
  std::string details = {};
  // Not taken: an option that other commands take, refused with this
  // sentence on what does its work here. Not listed, nor in the usage line.
  std::string refusal = {};
  UsageGroup usage = {};
};

// A rule for options of type Target; `store` is called as
// bool(const std::string& value, Target& target, std::string& why).
template <typename Target>
struct Rule : RuleBase {
  template <typename Store>
  Rule(std::string name, std::string valueName, std::string help, Store store)
      : RuleBase{std::move(name), std::move(valueName), std::move(help),
                 [store](const std::string& value, void* target, std::string& why) {
                   return store(value, *static_cast<Target*>(target), why);
                 }} {}
};

// The rules of a command line whose options are a Target. They are kept
// as the engine keeps them, so that only the making of a rule depends on
// its target.
template <typename Target>
class Rules {
 public:
  Rules() = default;
  Rules(std::initializer_list<Rule<Target>> rules) : all(rules.begin(), rules.end()) {}

  void push_back(Rule<Target> rule) { all.push_back(std::move(rule)); }
  // A rule whose store already takes a Target.
  void PushBound(RuleBase rule) { all.push_back(std::move(rule)); }

  size_t size() const { return all.size(); }
  RuleBase& operator[](size_t i) { return all[i]; }
  RuleBase& front() { return all.front(); }
  RuleBase& back() { return all.back(); }
  std::vector<RuleBase>::iterator begin() { return all.begin(); }
  std::vector<RuleBase>::iterator end() { return all.end(); }
  std::vector<RuleBase>::const_iterator begin() const { return all.begin(); }
  std::vector<RuleBase>::const_iterator end() const { return all.end(); }
  const std::vector<RuleBase>& All() const { return all; }

 private:
  std::vector<RuleBase> all;
};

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

// An option that other commands take and this one refuses, saying `why`
// ("its time-out is --wait MS").
template <typename Target>
Rule<Target> Refused(std::string name, std::string why) {
  Rule<Target> rule(std::move(name), "", "",
                    [](const std::string&, Target&, std::string&) { return false; });
  rule.refusal = std::move(why);
  return rule;
}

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

// One of a group of switches, each of which sets `field` to its own value;
// `field` holds `unset` (std::nullopt for an optional) until one of the
// group is given, and a second one is refused with `why`. The sentence
// names the group, so the usage line shows the switches refused with one
// sentence as one choice.
template <typename Target, typename Field, typename Value>
Rule<Target> Exclusive(std::string name, Field Target::*field, Value value,
                       std::type_identity_t<Field> unset, std::string why, std::string help) {
  Rule<Target> rule(
      std::move(name), "", std::move(help),
      [field, value, unset, why](const std::string&, Target& t, std::string& refusal) {
        if (t.*field != unset) {
          refusal = why;
          return false;
        }
        t.*field = value;
        return true;
      });
  rule.usage = {UsageGroup::kOptionalChoice, why};
  return rule;
}

// `rules` with each store given the part that `partOf` finds in the
// target it is called with.
std::vector<RuleBase> Lifted(const std::vector<RuleBase>& rules,
                             const std::function<void*(void* target)>& partOf);

// The rules of a part of the target, such as the link options within a
// command's options, as rules of the whole.
template <typename Target, typename Part>
Rules<Target> Within(Part Target::*part, const Rules<Part>& rules) {
  Rules<Target> lifted;
  for (RuleBase& rule : Lifted(rules.All(), [part](void* target) -> void* {
         return &(static_cast<Target*>(target)->*part);
       })) {
    lifted.PushBound(std::move(rule));
  }
  return lifted;
}

template <typename Target>
void Append(Rules<Target>& rules, const Rules<Target>& more) {
  for (const RuleBase& rule : more)
    rules.PushBound(rule);
}

// One option's lines in --help: "  --name VALUE" in a column `width`
// wide, then the description, whose further lines are indented as far.
std::string OptionHelp(const std::string& synopsis, const std::string& help, size_t width);

// Parse without its target's type: `positional` (empty: none) as the
// grammar's, for the target at `target`.
bool ParseRules(const std::vector<RuleBase>& rules, bool abbreviations,
                const std::function<bool(size_t position, const std::string& value,
                                         std::string& why)>& positional,
                const std::vector<std::string>& args, void* target, Problem& problem);

// The rules' lines, each as OptionHelp writes it, after its heading and
// before its details; a rule without a description is not listed.
std::string RulesHelp(const std::vector<RuleBase>& rules, size_t width);

// Applies `args` to `target`, in order; false with `problem` at the first
// argument that is not accepted, or when a required option is missing.
template <typename Target>
bool Parse(const Grammar<Target>& grammar, const std::vector<std::string>& args, Target& target,
           Problem& problem) {
  std::function<bool(size_t, const std::string&, std::string&)> positional;
  if (grammar.positional) {
    positional = [&](size_t position, const std::string& value, std::string& why) {
      return grammar.positional(position, value, target, why);
    };
  }
  return ParseRules(grammar.rules.All(), grammar.abbreviations, positional, args, &target, problem);
}

template <typename Target>
std::string RulesHelp(const Rules<Target>& rules, size_t width) {
  return RulesHelp(rules.All(), width);
}

}  // namespace cmdline
