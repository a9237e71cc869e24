/*
 * Keeps the table of the log's outputs and walks it to gather their options, check them and start
 * them. The functions that walk it know no output by name; they only call the pointers of each
 * row, so the order of the rows decides which error is reported first and which output starts
 * first.
 */
#include "log/log_outputs.h"

#include <algorithm>

#include "log/line_output.h"
#include "log/mqtt/mqtt_output.h"
#include "log/prometheus_output.h"
#include "log/status_output.h"

// Built at the first call and kept until the program ends, so the reference stays valid. Callers
// test only `check`, `writes` and `reads` for null; `rules`, `asked` and `start` must be set in
// every row.
const std::vector<LogOutputRow>& LogOutputRows() {
  // name, rules, asked, check, writes, reads, start
  static const std::vector<LogOutputRow> rows = {
      {"lines", LineOutputRules, LineOutputAsked, CheckLineOutput, LineOutputFiles, nullptr,
       StartLineOutput},
      {"status", StatusOutputRules, StatusOutputAsked, nullptr, StatusOutputFiles, nullptr,
       StartStatusOutput},
      {"prometheus", PrometheusOutputRules, PrometheusOutputAsked, nullptr, PrometheusOutputFiles,
       nullptr, StartPrometheusOutput},
      {"mqtt", MqttOutputRules, MqttOutputAsked, CheckMqttOutput, nullptr, MqttOutputFiles,
       StartMqttOutput},
  };
  return rows;
}

cmdline::Rules<LogOutputOptions> LogOutputRules() {
  cmdline::Rules<LogOutputOptions> rules;
  for (const LogOutputRow& row : LogOutputRows())
    cmdline::Append(rules, row.rules());
  return rules;
}

bool CheckLogOutputs(const LogOutputOptions& options, const std::string& port, std::string& error) {
  for (const LogOutputRow& row : LogOutputRows()) {
    if (row.check != nullptr && !row.check(options, port, error)) return false;
  }
  return true;
}

LogStartFault StartLogOutputs(const LogOutputSetup& setup, LogOutputs& outputs) {
  // Rows are not filtered by `asked` here: each function gets the options even when its output
  // will not be started.
  std::vector<InputFile> reads;
  std::vector<OutputFile> writes;
  for (const LogOutputRow& row : LogOutputRows()) {
    if (row.reads != nullptr) {
      for (InputFile& file : row.reads(setup.options))
        reads.push_back(std::move(file));
    }
    if (row.writes != nullptr) {
      for (OutputFile& file : row.writes(setup.options))
        writes.push_back(std::move(file));
    }
  }
  std::string error;
  if (!CheckFiles(reads, writes, setup.now, error)) {
    setup.tell(error);
    return LogStartFault::kUnusable;
  }
  for (const LogOutputRow& row : LogOutputRows()) {
    if (!row.asked(setup.options)) continue;
    LogOutputStart start = row.start(setup);
    // Only the fault is passed on here, so `start` must have told the reason itself, unlike the
    // file check above.
    if (start.fault != LogStartFault::kNone) {
      // Destroys the outputs of earlier rows: when "mqtt" fails, "lines" and "status" go too.
      outputs.clear();
      return start.fault;
    }
    outputs.push_back(std::move(start.output));
  }
  return LogStartFault::kNone;
}

bool NeedSerials(const LogOutputs& outputs) {
  // False for no outputs. The session asks this once, when it is made, so an output's answer must
  // not change later.
  return std::any_of(outputs.begin(), outputs.end(), [](const std::unique_ptr<LogOutput>& output) {
    return output->NeedsSerials();
  });
}
