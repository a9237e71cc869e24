// The rule engine: which rule an argument names, where its value comes
// from, what is refused and why, and the help made from the rules.
#include "cmdline/option_rules.h"

#include <gtest/gtest.h>

#include "cmdline/number_value.h"

namespace {

using cmdline::Problem;
using Args = std::vector<std::string>;

// A nested options struct, there to test rules written for a part and lifted to the whole.
struct Part {
  uint64_t level = 0;
};

// Has a field for each way of storing: plain, optional, switch, repeated, positional and nested.
struct Target {
  std::string name;
  std::optional<uint64_t> count;
  bool quiet = false;
  std::vector<std::string> notes;
  std::vector<std::string> positionals;
  Part part;
};

// Accepts 1 to 9, so "0" and "10" are the nearest refusals on either side. It serves the optional
// `count` as well as the plain `level`, since Valued reads into a plain value first and then
// assigns it.
bool CountValue(const std::string& text, uint64_t& value, std::string& why) {
  return WholeValue(text, 1, 9, value, why);
}

// Accepts any text, which lets the tests pass values that look like options or contain '='.
bool NameValue(const std::string& text, std::string& name, std::string&) {
  name = text;
  return true;
}

// Builds the rules the fixture's tests share. "quiet" and "quieter" are there together to make
// "--qui" ambiguous and some misspellings tie, and "note" has no help so that it stays out of
// suggestions.
cmdline::Grammar<Target> MakeGrammar() {
  cmdline::Grammar<Target> grammar;
  grammar.rules = {
      cmdline::Valued("name", "N", &Target::name, NameValue, "the name"),
      cmdline::Valued("count", "C", &Target::count, CountValue, "how many"),
      cmdline::Switch("quiet", &Target::quiet, "say nothing"),
      {"note", "TEXT", "",
       [](const std::string& text, Target& t, std::string&) {
         t.notes.push_back(text);
         return true;
       }},
      cmdline::Switch("quieter", &Target::quiet, "say less"),
  };
  // These indexes follow the order of the list above: 0 is "name", 2 is "quiet", 3 is "note". A
  // rule inserted earlier in the list would move the flags to the wrong options.
  grammar.rules[0].required = true;
  grammar.rules[3].repeatable = true;
  grammar.rules[2].letter = 'q';
  // "level" is written against Part; Within makes its store find `part` inside the Target it is
  // given, and Append puts it last, at index 5.
  cmdline::Append(
      grammar.rules,
      cmdline::Within(&Target::part, cmdline::Rules<Part>{cmdline::Valued(
                                         "level", "L", &Part::level, CountValue, "a level")}));
  return grammar;
}

class OptionRulesTest : public ::testing::Test {
 protected:
  // Starts from a fresh target and problem, because parsing keeps what was stored before a failure
  // and does not reset `problem` on success. Without this, one call's results would leak into the
  // next within a test.
  bool Parse(const Args& args) {
    target = Target();
    problem = Problem();
    return cmdline::Parse(grammar, args, target, problem);
  }

  // Each test gets its own fixture object, so a test may change the grammar without affecting the
  // others.
  cmdline::Grammar<Target> grammar = MakeGrammar();
  Target target;
  Problem problem;
};

// The '=' in "a=b" is left alone because that argument is consumed as a value and never searched
// for a name. "--note=--y" shows the same for dashes after the sign.
TEST_F(OptionRulesTest, ValuesComeAfterTheNameOrAfterAnEqualsSign) {
  ASSERT_TRUE(
      Parse({"--name", "a=b", "--count=3", "-q", "--note", "x", "--note=--y", "--level", "4"}))
      << problem.why;
  EXPECT_EQ(target.name, "a=b");
  EXPECT_EQ(target.count, 3u);
  EXPECT_TRUE(target.quiet);
  EXPECT_EQ(target.notes, (std::vector<std::string>{"x", "--y"}));
  EXPECT_EQ(target.part.level, 4u);
  // A value may look like an option: it is the value.
  ASSERT_TRUE(Parse({"--name", "--quiet"}));
  EXPECT_EQ(target.name, "--quiet");
  // "--quiet" was used up as the name, so the switch must not have been set too.
  EXPECT_FALSE(target.quiet);
}

// One command line and the problem it must give. An empty `why` means that the reason is not
// compared, not that it must be empty.
struct Refusal {
  Args args;
  Problem::Kind kind;
  const char* option;
  const char* argument;
  const char* why;
};

// The order of checks matters in some rows: "--level 0" is reported although "--name" comes after
// it, and the missing "--name" only once "--count 2" has been accepted. "--qui" is unknown here,
// not ambiguous, because abbreviations are off by default.
TEST_F(OptionRulesTest, EachRefusalSaysWhatIsWrongAndWhere) {
  const Refusal refusals[] = {
      {{"--name", "a", "--frob"}, Problem::kUnknownOption, "frob", "--frob", ""},
      {{"--name", "a", "--count"}, Problem::kMissingValue, "count", "--count", ""},
      {{"--name", "a", "--quiet=yes"}, Problem::kUnwantedValue, "quiet", "--quiet=yes", ""},
      {{"--name", "a", "--name", "b"}, Problem::kRepeated, "name", "--name", ""},
      {{"--name", "a", "--count", "10"},
       Problem::kBadValue,
       "count",
       "10",
       "\"10\" is not a whole number from 1 to 9"},
      {{"--level", "0", "--name", "a"}, Problem::kBadValue, "level", "0", ""},
      {{"--count", "2"}, Problem::kMissingOption, "name", "", ""},
      {{"--name", "a", "stray"}, Problem::kUnexpectedArgument, "", "stray", ""},
      {{"--name", "a", "-x"}, Problem::kUnexpectedArgument, "", "-x", ""},
      {{"--name", "a", "--qui"}, Problem::kUnknownOption, "qui", "--qui", ""},
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(Parse(r.args)) << r.args.back();
    EXPECT_EQ(problem.kind, r.kind) << r.args.back();
    EXPECT_EQ(problem.option, r.option) << r.args.back();
    EXPECT_EQ(problem.argument, r.argument) << r.args.back();
    // The row for "--level 0" leaves its reason out, though the parser does give one, so comparing
    // an empty `why` would fail.
    if (*r.why != '\0') {
      EXPECT_EQ(problem.why, r.why) << r.args.back();
    }
  }
}

TEST_F(OptionRulesTest, PositionalArgumentsGoToTheirRuleByPlace) {
  grammar.positional = [](size_t position, const std::string& value, Target& t, std::string& why) {
    // Positions start at 0, so this refuses the third argument.
    if (position >= 2) {
      why = "two at most";
      return false;
    }
    t.positionals.push_back(std::to_string(position) + ":" + value);
    return true;
  };
  // A single dash that names no letter is an argument, such as a negative number.
  ASSERT_TRUE(Parse({"a", "--name", "n", "-5"}));
  // "-5" is at position 1, not 3: "--name" and its value are not counted.
  EXPECT_EQ(target.positionals, (std::vector<std::string>{"0:a", "1:-5"}));
  EXPECT_FALSE(Parse({"--name", "n", "a", "b", "c"}));
  EXPECT_EQ(problem.kind, Problem::kBadArgument);
  EXPECT_EQ(problem.argument, "c");
  EXPECT_EQ(problem.why, "two at most");
}

// "--na" fits only "name", since "note" parts from it at the second letter. "--cou=2" shows that
// the part before '=' is what gets completed.
TEST_F(OptionRulesTest, AUniqueBeginningNamesAnOptionWhenAbbreviationsAreOn) {
  grammar.abbreviations = true;
  ASSERT_TRUE(Parse({"--na", "n", "--cou=2", "--lev", "3", "--quiet"})) << problem.why;
  EXPECT_EQ(target.name, "n");
  EXPECT_EQ(target.count, 2u);
  EXPECT_EQ(target.part.level, 3u);
  EXPECT_TRUE(target.quiet);  // the whole name, though "quieter" begins with it too

  EXPECT_FALSE(Parse({"--name", "n", "--qui"}));
  EXPECT_EQ(problem.kind, Problem::kAmbiguousOption);
  EXPECT_EQ(problem.why, "--quiet, --quieter");
  EXPECT_EQ(cmdline::ProblemText(problem, "prog"),
            "--qui may be any of --quiet, --quieter; give more of its name");

  // The rule's own name in what is wrong with its value.
  EXPECT_FALSE(Parse({"--name", "n", "--co", "0"}));
  EXPECT_EQ(problem.kind, Problem::kBadValue);
  // "--co" was typed, but the problem carries the full name of the rule it matched.
  EXPECT_EQ(problem.option, "count");
}

// The allowance is a third of the typed letters, at least one. "--cnut" has 4 letters and so 1
// edit, but "count" is 2 away; "--quite" is one swap from "quiet". "--quiete" is 1 from both
// "quiet" and "quieter", and a tie suggests nothing.
TEST_F(OptionRulesTest, AMistypedNameIsToldTheNearestListedOption) {
  const std::pair<const char*, const char*> cases[] = {
      {"--nmae", "name"},     // two letters swapped
      {"--cont", "count"},    // one left out
      {"--levels", "level"},  // one too many
      {"--quite", "quiet"},   // nearer than "quieter"
      {"--quiete", ""},       // as near to "quiet" as to "quieter"
      {"--not", ""},          // "note" is not listed
      {"--xyz", ""},          // near nothing
      {"--cnut", ""},         // too far for a name so short
  };
  for (const auto& [arg, nearest] : cases) {
    // The unknown option is reported as soon as it is reached, so the required "--name" before it
    // plays no part in the outcome.
    EXPECT_FALSE(Parse({"--name", "a", arg}));
    EXPECT_EQ(problem.kind, Problem::kUnknownOption) << arg;
    EXPECT_EQ(problem.why, nearest) << arg;
  }
  ASSERT_FALSE(Parse({"--name", "a", "--nmae"}));
  EXPECT_EQ(cmdline::ProblemText(problem, "prog"),
            "prog has no option --nmae; did you mean --name?");
}

// The "3" after "--wait" is never examined: the refusal ends the parse first, so it cannot turn up
// as an unexpected argument.
TEST_F(OptionRulesTest, ARefusedOptionSaysWhatDoesItsWorkHereAndIsNotListed) {
  grammar.rules.push_back(cmdline::Refused<Target>("wait", "--count is how long it waits"));
  EXPECT_FALSE(Parse({"--name", "a", "--wait", "3"}));
  EXPECT_EQ(problem.kind, Problem::kRefusedOption);
  EXPECT_EQ(cmdline::ProblemText(problem, "prog"),
            "prog takes no --wait: --count is how long it waits");
  // Refused leaves the help empty, which is what keeps the rule out of the listing.
  EXPECT_EQ(cmdline::RulesHelp(grammar.rules.All(), 20).find("wait"), std::string::npos);
}

TEST_F(OptionRulesTest, ProblemsReadAsSentences) {
  const std::pair<Problem, const char*> texts[] = {
      {{Problem::kUnknownOption, "frob", "--frob", ""}, "prog run has no option --frob"},
      {{Problem::kMissingValue, "count", "--count", ""}, "--count needs a value"},
      {{Problem::kUnwantedValue, "quiet", "--quiet=1", ""}, "--quiet takes no value"},
      {{Problem::kRepeated, "name", "--name", ""}, "--name is given twice"},
      {{Problem::kBadValue, "count", "0", "\"0\" is no count"}, "--count: \"0\" is no count"},
      {{Problem::kMissingOption, "name", "", ""}, "--name is required"},
      {{Problem::kUnexpectedArgument, "", "x", ""}, "unexpected argument \"x\""},
      {{Problem::kUnexpectedArgument, "", "mqtt://gw:S3cret@broker/plant", ""},
       "unexpected argument \"mqtt://...@broker/plant\""},
      {{Problem::kBadArgument, "", "x", "x is too much"}, "x is too much"},
  };
  for (const auto& [problem, text] : texts)
    EXPECT_EQ(cmdline::ProblemText(problem, "prog run"), text);
}

// At width 16, "  --name N" is 10 wide and gets 6 spaces, and "  --quieter" is 11 wide and gets 5.
// The long option is 28 wide, so its description follows after 2 spaces on the same line.
TEST(RulesHelpTest, OptionsInAColumnWithTheirDescriptionsBesideThem) {
  cmdline::Rules<Target> rules = {
      cmdline::Valued("name", "N", &Target::name, NameValue, "the name,\nin two lines"),
      cmdline::Switch("quiet", &Target::quiet, ""),  // not listed
      cmdline::Valued("a-very-long-option", "VALUE", &Target::name, NameValue, "long"),
      cmdline::Switch("quieter", &Target::quiet, "say less"),
  };
  // Index 3 is "quieter"; the unlisted "quiet" still takes up index 1.
  rules[0].heading = "Options:\n";
  rules[3].details = "    as it stands\n";
  EXPECT_EQ(cmdline::RulesHelp(rules, 16),
            "Options:\n"
            "  --name N      the name,\n"
            "                in two lines\n"
            "  --a-very-long-option VALUE  long\n"
            "  --quieter     say less\n"
            "    as it stands\n");
}

}  // namespace
