/*
 * Turns a config file of key = value lines into command-line arguments, so that one set of option
 * rules judges both. ExpandConfig finds the option that names the file, takes it out of the
 * arguments and reads the file. ConfigArguments then checks the file line by line through the
 * caller's callbacks and leaves out what the command line already gives. The resulting arguments
 * go in front of the remaining ones, and a refused line is reported with the file's name and the
 * line's number.
 */
#include "cli/config_file.h"

#include <algorithm>

#include "platform/program_file.h"

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kBlanks[] = " \t\r";

std::string Trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(kBlanks);
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(kBlanks) - from + 1);
}

const cmdline::RuleBase* RuleNamed(const std::vector<cmdline::RuleBase>& rules,
                                   const std::string& name) {
  for (const cmdline::RuleBase& rule : rules) {
    // A rule that carries a refusal counts as not found, which leaves it to the check in
    // ConfigArguments to word the answer.
    if (rule.name == name && rule.refusal.empty()) return &rule;
  }
  return nullptr;
}

// The command line's option replaces the file's, and one of a choice the
// file's others of that choice.
bool GivenBeside(const std::vector<cmdline::RuleBase>& rules, const cmdline::RuleBase& rule,
                 const std::vector<std::string>& given) {
  for (const std::string& name : given) {
    // This holds for repeatable options too: one use on the command line drops all the file's
    // values for that option instead of adding to them.
    if (name == rule.name) return true;
    const cmdline::RuleBase* other = RuleNamed(rules, name);
    if (other != nullptr && rule.usage.kind == cmdline::UsageGroup::kOptionalChoice &&
        other->usage.kind == rule.usage.kind && other->usage.name == rule.usage.name) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> GivenOptions(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (arg.compare(0, 2, "--") != 0 || arg.size() == 2) continue;
    // In "--baud=9600" the equals sign is at position 6, so 4 characters from position 2 give
    // "baud"; without an equals sign the whole rest is the name.
    names.push_back(
        arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2));
  }
  return names;
}

bool ConfigArguments(const std::string& text, const std::string& file,
                     const std::vector<cmdline::RuleBase>& rules,
                     const std::vector<std::string>& given,
                     const std::function<bool(const std::string& arg, cmdline::Problem&)>& check,
                     const std::function<std::string(const cmdline::Problem&)>& words,
                     std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> seen;
  size_t from = text.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0;
  // A last line without a newline ends at text.size(), which puts from one past it and stops the
  // loop; after a final newline one empty line is still read and skipped.
  for (size_t number = 1; from <= text.size(); ++number) {
    const size_t end = std::min(text.find('\n', from), text.size());
    const std::string line = Trimmed(text.substr(from, end - from));
    from = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = file + ":" + std::to_string(number) + ": ";
    // Only the first equals sign splits the line, so a value may contain others.
    const size_t equals = line.find('=');
    const std::string key = Trimmed(line.substr(0, equals));
    if (equals == std::string::npos) {
      error = where + "a line is key = value";
      return false;
    }
    const std::string value = Trimmed(line.substr(equals + 1));
    const cmdline::RuleBase* rule = RuleNamed(rules, key);
    cmdline::Problem problem;
    auto fail = [&] {
      error = where + words(problem);
      return false;
    };
    if (key == kConfigOption) {
      error = where + "--config is not taken in a config file";
      return false;
    }
    if (rule == nullptr) {
      // The rules' own sentence for an option they do not take.
      if (!check("--" + key, problem)) return fail();
      continue;
    }
    if (!rule->repeatable) {
      // A key counts as seen even when its value is false or the command line replaces it, so a
      // second line for it is refused either way.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
        problem = {cmdline::Problem::kRepeated, key, "", ""};
        return fail();
      }
      seen.push_back(key);
    }
    std::string arg = "--" + key;
    if (rule->valueName.empty()) {
      // An option without a value name is a switch: true becomes the bare option, and false adds
      // no argument.
      if (value == "false") continue;
      if (value != "true") {
        problem = {cmdline::Problem::kBadValue, key, value,
                   "\"" + value + "\" is not true or false"};
        return fail();
      }
    } else {
      arg += "=" + value;
    }
    // Checked before the command line's own options are weighed, so a bad value is refused even
    // where it would be replaced.
    if (!check(arg, problem)) return fail();
    if (!GivenBeside(rules, *rule, given)) args.push_back(arg);
  }
  return true;
}

bool ExpandConfig(const std::vector<cmdline::RuleBase>& rules,
                  const std::function<bool(const std::string& arg, cmdline::Problem&)>& check,
                  const std::function<std::string(const cmdline::Problem&)>& words,
                  std::vector<std::string>& args, std::string& error) {
  const std::string option = std::string("--") + kConfigOption;
  std::vector<size_t> at;  // where --config stands, and how many arguments it takes
  size_t width = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == option && i + 1 < args.size()) {
      at.push_back(i);
      width = 2;
    } else if (args[i].compare(0, option.size() + 1, option + "=") == 0) {
      at.push_back(i);
      width = 1;
    }
  }
  // None, or a repeat that the rules tell.
  if (at.size() != 1) return true;
  const std::string file = width == 2 ? args[at[0] + 1] : args[at[0]].substr(option.size() + 1);
  std::vector<std::string> rest = args;
  rest.erase(rest.begin() + long(at[0]), rest.begin() + long(at[0] + width));
  std::string text, why;
  if (ReadWholeFile(file, kSettingsFileLimit, text, why) != FileRead::kRead) {
    error = "cannot read the config file " + file + ": " + why;
    return false;
  }
  std::vector<std::string> expanded;
  if (!ConfigArguments(text, file, rules, GivenOptions(rest), check, words, expanded, error))
    return false;
  // args changes only from here on, so a file that cannot be read or is refused leaves the
  // caller's arguments as they were.
  expanded.insert(expanded.end(), rest.begin(), rest.end());
  args = std::move(expanded);
  return true;
}
