// The usage line made from the rules: each rule as its group shows it, in
// the rules' order, broken between its items to stand under the first.
#include "cmdline/usage_line.h"

#include <gtest/gtest.h>

namespace {

struct Target {
  std::string text;
  bool flag = false;
  int format = 0;
};

bool TextValue(const std::string& text, std::string& value, std::string&) {
  value = text;
  return true;
}

cmdline::Rule<Target> Valued(const char* name, const char* valueName) {
  return cmdline::Valued(name, valueName, &Target::text, TextValue, "help");
}
cmdline::Rule<Target> Switch(const char* name) {
  return cmdline::Switch(name, &Target::flag, "help");
}
cmdline::Rule<Target> Format(const char* name, int format) {
  return cmdline::Exclusive(name, &Target::format, format, 0, "one format only", "help");
}
cmdline::Rule<Target> Grouped(cmdline::Rule<Target> rule, cmdline::UsageGroup group) {
  rule.usage = std::move(group);
  return rule;
}
cmdline::Rule<Target> Required(cmdline::Rule<Target> rule) {
  rule.required = true;
  return rule;
}
cmdline::Rule<Target> Repeatable(cmdline::Rule<Target> rule) {
  rule.repeatable = true;
  return rule;
}
cmdline::Rule<Target> Lettered(cmdline::Rule<Target> rule, char letter) {
  rule.letter = letter;
  return rule;
}

constexpr size_t kWide = 200;

std::string Usage(const cmdline::Rules<Target>& rules, const std::string& operands = "",
                  size_t width = kWide) {
  return cmdline::UsageLine("prog run", rules.All(), operands, width);
}

TEST(UsageLineTest, EachRuleAsItsGroupShowsIt) {
  const cmdline::UsageGroup link = {cmdline::UsageGroup::kNamed, "LINK"};
  const cmdline::UsageGroup kind = {cmdline::UsageGroup::kRequiredChoice, "kind"};
  const struct {
    const char* what;
    cmdline::Rules<Target> rules;
    const char* operands;
    const char* usage;
  } cases[] = {
      {"none", {}, "", "Usage: prog run\n"},
      {"an optional switch and value",
       {Switch("quiet"), Valued("name", "N")},
       "",
       "Usage: prog run [--quiet] [--name N]\n"},
      {"a required option, unbracketed",
       {Required(Valued("port", "P")), Switch("json")},
       "",
       "Usage: prog run --port P [--json]\n"},
      {"a repeatable one",
       {Repeatable(Valued("note", "TEXT"))},
       "",
       "Usage: prog run [--note TEXT]...\n"},
      {"a letter of its own",
       {Lettered(Valued("output", "FILE"), 'o')},
       "",
       "Usage: prog run [-o FILE]\n"},
      {"a refused option, left out",
       {Switch("all"), cmdline::Refused<Target>("wait", "--all waits"), Switch("json")},
       "",
       "Usage: prog run [--all] [--json]\n"},
      {"exclusive switches, one choice",
       {Format("csv", 1), Switch("all"), Format("jsonl", 2)},
       "",
       "Usage: prog run [--csv|--jsonl] [--all]\n"},
      {"a choice with a value, set apart",
       {Grouped(Valued("address", "LIST"), {cmdline::UsageGroup::kOptionalChoice, "where"}),
        Grouped(Switch("all"), {cmdline::UsageGroup::kOptionalChoice, "where"})},
       "",
       "Usage: prog run [--address LIST | --all]\n"},
      {"a required choice",
       {Grouped(Switch("input"), kind), Grouped(Switch("holding"), kind)},
       "",
       "Usage: prog run --input|--holding\n"},
      {"a named group, once where its first is",
       {Required(Valued("port", "P")), Grouped(Valued("baud", "B"), link), Switch("json"),
        Grouped(Switch("echo"), link)},
       "",
       "Usage: prog run --port P [LINK]... [--json]\n"},
      {"operands last",
       {Switch("unlock")},
       "REG VALUE...",
       "Usage: prog run [--unlock] REG VALUE...\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Usage(c.rules, c.operands), c.usage) << c.what;
}

TEST(UsageLineTest, ALongLineBreaksBetweenItemsUnderTheFirst) {
  const cmdline::Rules<Target> rules = {
      Required(Valued("port", "P")),
      Valued("address", "LIST"),
      Switch("quiet"),
      Valued("interval", "S"),
  };
  // "Usage: prog run --port P [--address LIST]" is 41 long.
  EXPECT_EQ(Usage(rules, "LOG...", 41),
            "Usage: prog run --port P [--address LIST]\n"
            "                [--quiet] [--interval S]\n"
            "                LOG...\n");
  EXPECT_EQ(Usage(rules, "LOG...", 40),
            "Usage: prog run --port P\n"
            "                [--address LIST]\n"
            "                [--quiet] [--interval S]\n"
            "                LOG...\n");
  // An item wider than the line stands alone on it.
  EXPECT_EQ(Usage(rules, "", 10),
            "Usage: prog run --port P\n"
            "                [--address LIST]\n"
            "                [--quiet]\n"
            "                [--interval S]\n");
}

TEST(UsageLineTest, OneOfMakesTheNamedRulesAChoice) {
  const cmdline::Rules<Target> rules = {Required(Valued("port", "P")), Valued("address", "LIST"),
                                        Valued("interval", "S"), Switch("all")};
  EXPECT_EQ(cmdline::UsageLine("prog", cmdline::OneOf(rules.All(), {"address", "all"}), "", kWide),
            "Usage: prog --port P [--address LIST | --all] [--interval S]\n");
}

}  // namespace
