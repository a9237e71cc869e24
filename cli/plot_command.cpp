// Reads every log a piece at a time, keeping its readings, then draws: the
// span, the scales and the columns need all of them.
#include "cli/plot_command.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cmdline/number_value.h"
#include "cmdline/option_values.h"
#include "log/output_files.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "plot/log_file_reading.h"
#include "plot/plot_series.h"
#include "readings/log_lines.h"
#include "readings/log_reader.h"
#include "readings/value_text.h"
#include "runtime/time_units.h"

namespace {

constexpr char kPictureExtension[] = ".svg";

bool TimeValue(const std::string& text, ParsedTimeStamp& stamp, std::string& why) {
  if (ParseTimeStamp(text, stamp, true)) return true;
  why = Quoted(text) +
        " is not a time such as 2024-05-01T14:03:22+02:00 (ISO 8601 as the log writes it; "
        "without the offset, of the log's own zone)";
  return false;
}

bool SizeValue(const std::string& text, PlotSize& size, std::string& why) {
  const size_t x = text.find('x');
  uint64_t width, height;
  if (x == std::string::npos ||
      !ParseWhole(text.substr(0, x), kMinPlotWidth, kMaxPlotSide, width) ||
      !ParseWhole(text.substr(x + 1), kMinPlotHeight, kMaxPlotSide, height)) {
    why = Quoted(text) + " is not a size WxH in pixels from " + std::to_string(kMinPlotWidth) +
          "x" + std::to_string(kMinPlotHeight) + " to " + std::to_string(kMaxPlotSide) + "x" +
          std::to_string(kMaxPlotSide);
    return false;
  }
  size = {int(width), int(height)};
  return true;
}

bool TitleValue(const std::string& text, std::string& title, std::string&) {
  title = text;
  return true;
}

// The instant of --from or --to, in the first reading's zone when it has
// no offset of its own.
int64_t InstantOf(const ParsedTimeStamp& stamp, int offsetMinutes) {
  return stamp.hasOffset ? stamp.utcMs : stamp.utcMs - offsetMinutes * kMsPerMinute;
}

// Tells the first lines that are not readings, of all the logs, then how
// many more there were.
class SkippedLines {
 public:
  void Tell(const std::string& log, const LogContents& contents) {
    for (const SkippedLine& line : contents.skipped) {
      if (told == kSkippedLinesTold) break;
      PrintError(log + ":" + std::to_string(line.line) + ": not a reading, skipped: " + line.why);
      ++told;
    }
    count += contents.skippedCount;
  }
  void TellTheRest() const {
    if (count <= told) return;
    const size_t more = count - told;
    PrintError(std::to_string(more) +
               (more == 1 ? " more line that is not a reading was"
                          : " more lines that are not readings were") +
               " skipped");
  }

 private:
  size_t told = 0, count = 0;
};

std::string DefaultTitle(const std::vector<std::string>& logs) {
  const std::string first = BaseName(logs.front());
  if (logs.size() == 1) return first;
  return first + " and " + CountText(logs.size() - 1, "more log", "more logs");
}

// Reads every log into `gatherer`, telling what it skips; false (told)
// for a log that cannot be read or that changes its format.
bool GatherLogs(const std::vector<std::string>& logs, SeriesGatherer& gatherer) {
  SkippedLines skipped;
  for (const std::string& log : logs) {
    LogContents contents;
    std::string why;
    if (ReadLogFile(log, contents, why) != FileRead::kRead) {
      PrintError("cannot read the log " + log + ": " + why);
      return false;
    }
    if (contents.format == LoggedFormat::kUnknown && contents.skippedCount > 0) {
      skipped.TellTheRest();
      PrintError(log + " is not a log to plot: " +
                 (contents.textLines > 0 ? "it is a text log" : "none of its lines is a reading") +
                 "; zv3 plot reads the logs of zv3 log --csv or --jsonl");
      return false;
    }
    skipped.Tell(log, contents);
    if (contents.formatChangeLine != 0) {
      skipped.TellTheRest();
      const LoggedFormat other =
          contents.format == LoggedFormat::kCsv ? LoggedFormat::kJsonLines : LoggedFormat::kCsv;
      PrintError(log + ":" + std::to_string(contents.formatChangeLine) + ": the log changes from " +
                 LoggedFormatName(contents.format) + " to " + LoggedFormatName(other) +
                 " here: a log holds one format");
      return false;
    }
    gatherer.Add(contents, log);
  }
  skipped.TellTheRest();
  return true;
}

// The span from the first reading to the last; whether any has a value or
// a fault to show.
bool SpanOfReadings(const std::vector<PlotSeries>& series, PlotSpan& span) {
  bool shown = false;
  for (const PlotSeries& one : series) {
    for (const SeriesPoint& point : one.points) {
      span.fromMs = std::min(span.fromMs, point.utcMs);
      span.toMs = std::max(span.toMs, point.utcMs);
      shown = shown || IsShown(point);
    }
  }
  return shown;
}

}  // namespace

cmdline::Rules<PlotOptions> PlotRules(const SensorCatalogue&) {
  cmdline::Rules<PlotOptions> rules;
  rules.push_back(cmdline::Valued("output", "FILE", &PlotOptions::output, FileNameValue,
                                  "the picture's file, or -o FILE (default: the first\n"
                                  "log's name with .svg), replaced whole"));
  rules.back().letter = 'o';
  rules.push_back(cmdline::Switch("resistance", &PlotOptions::resistance,
                                  "plot the resistance in ohms (default: the temperature\n"
                                  "in °C)"));
  rules.push_back(cmdline::Valued("from", "TIME", &PlotOptions::from, TimeValue,
                                  "plot from TIME on, ISO 8601 as the log writes it\n"
                                  "(2024-05-01T14:00:00.000+02:00; the milliseconds may be\n"
                                  "left out, and the offset, for the log's own zone)"));
  rules.push_back(cmdline::Valued("to", "TIME", &PlotOptions::to, TimeValue,
                                  "plot up to TIME, written as for --from"));
  rules.push_back(cmdline::Valued("title", "TEXT", &PlotOptions::title, TitleValue,
                                  "the picture's title (default: the first log's name)"));
  rules.push_back(cmdline::Valued("size", "WxH", &PlotOptions::size, SizeValue,
                                  "the picture's size in pixels (default " +
                                      std::to_string(kDefaultPlotWidth) + "x" +
                                      std::to_string(kDefaultPlotHeight) + ")"));
  return rules;
}

bool PlotPositional(size_t, const std::string& value, PlotOptions& options, std::string& why) {
  std::string log;
  if (!FileNameValue(value, log, why)) return false;
  options.logs.push_back(log);
  return true;
}

std::string PlotOutputPath(const PlotOptions& options) {
  if (!options.output.empty()) return options.output;
  const std::string& log = options.logs.front();
  const size_t name = log.find_last_of("/\\") + 1;  // 0 without a folder
  const size_t dot = log.rfind('.');
  const bool extension = dot != std::string::npos && dot > name;
  return (extension ? log.substr(0, dot) : log) + kPictureExtension;
}

bool CheckPlot(const PlotOptions& options, std::string& error) {
  if (options.logs.empty()) {
    error = "give the logs to plot: zv3 plot LOG...";
    return false;
  }
  return true;
}

std::string PlotHelp(const SensorCatalogue& catalogue) {
  return CommandUsage("plot", PlotRules(catalogue), "LOG...") +
         "Draws logs of zv3 log --csv or --jsonl, of one unit or of several, as an\n"
         "SVG picture: one series a unit (named by its serial number, else by its\n"
         "address, else by the log's name), in colours told apart with colour\n"
         "blindness, over wall-clock time in the log's own zone, with round ticks and\n"
         "a legend of each series' min, max and mean. Missed and offline readings are\n"
         "gaps, faults red marks at their times. Each pixel column keeps the minimum\n"
         "and maximum of its readings, so a spike or a fault is never lost and the\n"
         "picture stays small however long the log is.\n"
         "\n"
         "A line that is not a reading, or is longer than " +
         std::to_string(kMaxLogLineBytes / 1024) +
         " KiB, is told as\n"
         "FILE:LINE and skipped (the first " +
         std::to_string(kSkippedLinesTold) +
         ", then a count); a log that changes its\n"
         "format is refused at the line where it does, and a file with neither a\n"
         "reading nor a CSV header of the log (a text log) is no log to plot.\n"
         "Nothing to plot is no value and no fault in the span; values that no axis\n"
         "tells apart at their size are refused. The picture never replaces a log\n"
         "it reads, however it is named, nor a folder or a device.\n"
         "\n" +
         OptionsHelp(PlotRules(catalogue)) + "\n" + ExitHelp();
}

int RunPlot(const PlotOptions& options, const SensorCatalogue&) {
  std::vector<InputFile> logs;
  for (const std::string& log : options.logs)
    logs.push_back({"the log", log});
  const OutputFile picture = {"the picture", PlotOutputPath(options), OutputUse::kReplaced,
                              LogRotation::kNone, ": give another -o FILE"};
  std::string error;
  if (!CheckFiles(logs, {picture}, std::chrono::system_clock::now(), error)) {
    PrintError(error);
    return kExitUsage;
  }
  SeriesGatherer gatherer(options.resistance ? PlotQuantity::kResistance
                                             : PlotQuantity::kTemperature);
  if (!GatherLogs(options.logs, gatherer)) return kExitUsage;
  const int offset = gatherer.OffsetMinutes();
  const int64_t from = options.from ? InstantOf(*options.from, offset) : INT64_MIN;
  const int64_t to = options.to ? InstantOf(*options.to, offset) : INT64_MAX;
  if (from >= to) {
    PrintError("--from must come before --to");
    return kExitUsage;
  }
  const std::vector<PlotSeries> series = gatherer.Series(from, to);
  PlotSpan span = {INT64_MAX, INT64_MIN, offset};
  const bool shown = SpanOfReadings(series, span);
  if (!shown) {
    PrintError("nothing to plot: no reading with a value or a fault" +
               std::string(options.from || options.to ? " in the span given" : ""));
    return kExitFailure;
  }
  if (options.from) span.fromMs = from;
  if (options.to) span.toMs = to;
  if (span.fromMs == span.toMs) {
    span.fromMs -= kInstantMarginMs;
    span.toMs += kInstantMarginMs;
  }
  PlotLook look;
  look.title = options.title ? *options.title : DefaultTitle(options.logs);
  look.width = options.size.width;
  look.height = options.size.height;
  look.quantity = gatherer.Quantity();
  const std::string output = PlotOutputPath(options);
  std::string svg, why;
  if (!PlotSvg(series, span, look, svg, why)) {
    PrintError("cannot plot: " + why);
    return kExitUsage;
  }
  if (!ReplaceFileContent(output, svg, why, FileForm::kExact)) {
    PrintError("cannot write the picture " + output + ": " + why);
    return kExitUsage;
  }
  size_t readings = 0;
  for (const PlotSeries& one : series)
    readings += one.points.size();
  PrintOut("Wrote " + output + ": " + CountText(series.size(), "series", "series") + ", " +
           CountText(readings, "reading", "readings") + ".\n");
  return kExitOk;
}
