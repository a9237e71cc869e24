/*
 * Ties --prometheus to the log's outputs: an empty path means no output and no file to check, and
 * a given one starts a replaced file whose content function renders all units as metrics.
 */
#include "log/prometheus_output.h"

#include "log/prometheus_text.h"
#include "log/replaced_file_output.h"

cmdline::Rules<LogOutputOptions> PrometheusOutputRules() {
  return cmdline::Within(&LogOutputOptions::file, PrometheusFileRules());
}

bool PrometheusOutputAsked(const LogOutputOptions& options) {
  return !options.file.prometheus.empty();
}

std::vector<OutputFile> PrometheusOutputFiles(const LogOutputOptions& options) {
  const std::string& path = options.file.prometheus;
  if (path.empty()) return {};
  return {{"--prometheus", path, OutputUse::kReplaced, LogRotation::kNone, ""}};
}

// The port is captured by value, because the output keeps the function and calls it after this
// start has returned.
LogOutputStart StartPrometheusOutput(const LogOutputSetup& setup) {
  // Written as it is, with the \n line ends of the text format on Windows too.
  return StartReplacedFileOutput(
      setup.options.file.prometheus, setup, "the metrics", FileForm::kExact,
      [port = setup.port](const std::vector<BusUnit>& units, const LogClock& clock) {
        return PrometheusText(units, port, clock.StartEpochMs(), clock.NowMs());
      });
}
