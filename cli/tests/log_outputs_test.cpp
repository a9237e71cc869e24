// The table of zv3 log's outputs as the command takes it: every row's
// options are the command's, after its own and in the order of the rows,
// and its help describes each.
#include "log/log_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/log_command.h"

namespace {

std::vector<std::string> Names(const std::vector<cmdline::RuleBase>& rules) {
  std::vector<std::string> names;
  for (const cmdline::RuleBase& rule : rules)
    names.push_back(rule.name);
  return names;
}

TEST(LogOutputsTest, EveryRowsOptionsEndZv3LogsRulesInTheRowsOrder) {
  std::vector<std::string> rows;
  for (const LogOutputRow& row : LogOutputRows()) {
    const std::vector<std::string> names = Names(row.rules().All());
    EXPECT_FALSE(names.empty()) << row.name;
    rows.insert(rows.end(), names.begin(), names.end());
  }
  const SensorCatalogue catalogue;
  const std::vector<std::string> log = Names(LogRules(catalogue).All());
  ASSERT_GT(log.size(), rows.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - rows.size(), log.end()), rows);

  const std::string help = LogHelp(catalogue);
  for (const std::string& name : rows)
    EXPECT_NE(help.find("\n  --" + name + " "), std::string::npos) << name;
}

// An option of an output not asked for is refused by that output's check.
TEST(LogOutputsTest, ChecksEveryRowAskedForOrNot) {
  LogOutputOptions options;
  options.mqtt.user = "bench";
  std::string error;
  EXPECT_FALSE(CheckLogOutputs(options, "/dev/ttyUSB0", error));
  EXPECT_EQ(error, "the MQTT options go with --mqtt URL");
  options.mqtt.user.clear();
  options.file.rotation = LogRotation::kDay;
  EXPECT_FALSE(CheckLogOutputs(options, "/dev/ttyUSB0", error));
  EXPECT_EQ(error, "--rotate needs --output FILE");
}

}  // namespace
