/*
 * Ties --status to the log's outputs: an empty path gives no output and no file to check, and a
 * given one starts a replaced file that holds the units as JSON.
 */
#include "log/status_output.h"

#include "log/bus_health.h"
#include "log/replaced_file_output.h"
#include "readings/time_stamp.h"

cmdline::Rules<LogOutputOptions> StatusOutputRules() {
  return cmdline::Within(&LogOutputOptions::file, StatusFileRules());
}

bool StatusOutputAsked(const LogOutputOptions& options) { return !options.file.status.empty(); }

std::vector<OutputFile> StatusOutputFiles(const LogOutputOptions& options) {
  const std::string& path = options.file.status;
  if (path.empty()) return {};
  return {{"--status", path, OutputUse::kReplaced, LogRotation::kNone, ""}};
}

LogOutputStart StartStatusOutput(const LogOutputSetup& setup) {
  return StartReplacedFileOutput(
      setup.options.file.status, setup, "the status", FileForm::kText,
      [](const std::vector<BusUnit>& units, const LogClock& clock) {
        // The log's clock measures the outages, while the time stamp is the system's local time,
        // taken anew for each write.
        return StatusJson(units, clock.NowMs(), LocalTimeStamp(std::chrono::system_clock::now()));
      });
}
