// Every command's usage line shows every option the command takes, so
// that its help and the man page's SYNOPSIS are whole.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "cli/command.h"

namespace {

// The Usage lines at the top of a help: the first and those indented under it.
std::string UsageOf(const std::string& help) {
  std::string usage;
  for (size_t at = 0; at < help.size();) {
    const size_t end = help.find('\n', at);
    const std::string line = help.substr(at, end - at);
    if (at == 0 ? line.rfind("Usage: ", 0) != 0 : line.rfind(' ', 0) != 0) break;
    usage += line + "\n";
    at = end == std::string::npos ? help.size() : end + 1;
  }
  return usage;
}

// Its options ("--port", "-o") and group names ("LINK"), each as it stands.
std::set<std::string> WordsOf(const std::string& usage) {
  static const std::regex kWord(R"(--?[a-z0-9][a-z0-9-]*|\[[A-Z]+\]\.\.\.)");
  std::set<std::string> words;
  for (std::sregex_iterator it(usage.begin(), usage.end(), kWord), end; it != end; ++it)
    words.insert(it->str());
  return words;
}

TEST(UsageTest, EveryCommandsUsageShowsEachOfItsOptionsOrItsGroup) {
  const SensorCatalogue catalogue;
  for (const CommandRow& command : Commands()) {
    const std::string usage = UsageOf(command.help(catalogue));
    ASSERT_EQ(usage.rfind(std::string("Usage: zv3 ") + command.name + " ", 0), 0u) << command.name;
    const std::set<std::string> words = WordsOf(usage);
    for (const cmdline::RuleBase& rule : command.rules(catalogue)) {
      const std::string option = "--" + rule.name;
      const std::string letter = rule.letter != 0 ? std::string("-") + rule.letter : "";
      const bool shown = words.count(option) + words.count(letter) > 0;
      if (!rule.refusal.empty()) {
        // Refused here, as the help says: not one of its options.
        EXPECT_FALSE(shown) << command.name << " " << option << "\n" << usage;
      } else if (rule.usage.kind == cmdline::UsageGroup::kNamed) {
        EXPECT_EQ(words.count("[" + rule.usage.name + "]..."), 1u)
            << command.name << " " << option << "\n"
            << usage;
      } else {
        EXPECT_TRUE(shown) << command.name << " " << option << "\n" << usage;
      }
    }
  }
}

}  // namespace
