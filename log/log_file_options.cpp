/*
 * Turns the four file options of the log into rules that store their values in LogFileOptions,
 * with the help text beside each. The words that --rotate takes stand in one table, which feeds
 * the parser, the synopsis and the error message alike. Each option is judged alone as it is
 * parsed; CheckLogFile then looks at the filled struct for the one combination that is refused.
 */
#include "log/log_file_options.h"

#include <utility>
#include <vector>

#include "cmdline/number_value.h"
#include "cmdline/option_values.h"
#include "log/log_file.h"
#include "texts/list_text.h"

namespace {

// One word of --rotate and its value. kNone has no row: it is the default of LogFileOptions and
// cannot be asked for by name.
struct RotationName {
  const char* name = nullptr;
  LogRotation rotation = LogRotation::kNone;
};
constexpr RotationName kRotations[] = {{"hour", LogRotation::kHour}, {"day", LogRotation::kDay}};

std::vector<std::string> RotationNames() {
  std::vector<std::string> names;
  for (const RotationName& row : kRotations)
    names.push_back(row.name);
  return names;
}

// "hour|day", as the synopsis has it.
std::string RotationSynopsis() {
  std::string text;
  // The bar goes only before a name that follows another: "hour" first, then "hour|day".
  for (const std::string& name : RotationNames())
    text += (text.empty() ? "" : "|") + name;
  return text;
}

// The match is exact, so "Hour" is refused. On failure `rotation` keeps its value and `why` lists
// the names of the table.
bool RotationValue(const std::string& text, LogRotation& rotation, std::string& why) {
  for (const RotationName& row : kRotations) {
    if (text == row.name) {
      rotation = row.rotation;
      return true;
    }
  }
  why = Quoted(text) + " is not a rotation (" + ListText(RotationNames(), " or ") + ")";
  return false;
}

// The rotated names of the help: a file named so, at 14:00 on 2024-05-01.
constexpr char kExampleFile[] = "bench.csv";
std::string ExampleNames() {
  // std::tm counts years from 1900 and months from 0, so 2024 is stored as 124 and May as 4. The
  // names come from RotatedPath itself, so the help shows what the log would write:
  // bench-2024-05-01T14.csv by the hour.
  std::tm hour = {};
  hour.tm_year = 2024 - 1900;
  hour.tm_mon = 4;
  hour.tm_mday = 1;
  hour.tm_hour = 14;
  return RotatedPath(kExampleFile, LogRotation::kHour, hour) + "\nor " +
         RotatedPath(kExampleFile, LogRotation::kDay, hour);
}

}  // namespace

cmdline::Rules<LogFileOptions> OutputFileRules() {
  cmdline::Rules<LogFileOptions> rules;
  rules.push_back(cmdline::Valued("output", "FILE", &LogFileOptions::output, FileNameValue,
                                  "append the log to FILE, with a CSV header only when FILE\n"
                                  "is new or empty; a FIFO, a terminal or a device takes\n"
                                  "it too, a file of another log's format or columns is\n"
                                  "refused. Each line is on the disk once it is\n"
                                  "written; while FILE cannot be written, up to " +
                                      std::to_string(kDefaultHeldLines) +
                                      "\nreadings wait in memory"));
  // Set while --output is still the last rule: after the next push_back, back() would be --rotate.
  rules.back().heading = "\nFiles (default: the log on standard output):\n";
  rules.push_back(cmdline::Valued("rotate", RotationSynopsis(), &LogFileOptions::rotation,
                                  RotationValue,
                                  "a new FILE each hour or day of local time, with the date\n"
                                  "before its extension: " +
                                      ExampleNames()));
  return rules;
}

cmdline::Rules<LogFileOptions> StatusFileRules() {
  cmdline::Rules<LogFileOptions> rules;
  rules.push_back(cmdline::Valued("status", "FILE", &LogFileOptions::status, FileNameValue,
                                  "replace FILE after every interval with one JSON\n"
                                  "object: each unit's health, its last reading and the\n"
                                  "time of it. A file, never a folder or a device"));
  return rules;
}

cmdline::Rules<LogFileOptions> PrometheusFileRules() {
  cmdline::Rules<LogFileOptions> rules;
  rules.push_back(cmdline::Valued("prometheus", "FILE", &LogFileOptions::prometheus, FileNameValue,
                                  "replace FILE after every interval with the units'\n"
                                  "metrics in the Prometheus text format, for the textfile\n"
                                  "collector of node_exporter or windows_exporter"));
  return rules;
}

bool CheckLogFile(const LogFileOptions& options, std::string& error) {
  // RotationValue never yields kNone, so another value means that --rotate was given. This needs
  // both options parsed already, in whichever order they came.
  if (options.rotation != LogRotation::kNone && options.output.empty()) {
    error = "--rotate needs --output FILE";
    return false;
  }
  return true;
}
