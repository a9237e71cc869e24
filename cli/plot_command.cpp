// Reads the logs a piece at a time and reduces their readings to the
// picture's columns as they come, never keeping them: twice, for logs that
// are files, the span first and then the columns; once, with a span that
// grows, for a log that cannot be read again (standard input, a FIFO).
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
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "plot/log_file_reading.h"
#include "plot/plot_reduction.h"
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
  // Split at the first x; a second one, as in 800x600x2, ends up in the height's text, and
  // ParseWhole takes digits only.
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
  // Any text will do, an empty one too: RunPlot asks whether a title was given, not whether it has
  // characters.
  title = text;
  return true;
}

// The instant of --from or --to, in the first reading's zone when it has
// no offset of its own.
int64_t InstantOf(const ParsedTimeStamp& stamp, int offsetMinutes) {
  // Without an offset utcMs holds the clock time as if it were UTC. 14:00 at +02:00 is 120 minutes
  // less, 12:00 UTC.
  return stamp.hasOffset ? stamp.utcMs : stamp.utcMs - offsetMinutes * kMsPerMinute;
}

// Tells the first lines that are not readings, of all the logs, then how
// many more there were.
class SkippedLines {
 public:
  void Tell(const std::string& log, const LogContents& contents) {
    for (const SkippedLine& line : contents.skipped) {
      // told runs on over all logs, so the limit is for the whole run and not for each log.
      if (told == kSkippedLinesTold) break;
      PrintError(log + ":" + std::to_string(line.line) + ": not a reading, skipped: " + line.why);
      ++told;
    }
    // Adds the log's full count, not the length of its list, so lines counted but not listed are
    // still in the total.
    count += contents.skippedCount;
  }
  void TellTheRest() const {
    if (count <= told) return;
    // With 3 told of 8 counted, 5 more are announced.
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

// The window of --from and --to, in the zone of the logs' first reading.
class PlotWindow {
 public:
  explicit PlotWindow(const PlotOptions& options) : options(options) {}
  // The first reading fixes the zone.
  void See(const LoggedReading& reading) {
    // Later readings change nothing, even when another unit's log is in another zone.
    if (!started) Start(reading.offsetMinutes);
  }
  int OffsetMinutes() {
    // With no reading seen the zone is UTC. That choice is final, so nothing may ask for the
    // limits before the first reading has gone through See if its zone is to count.
    if (!started) Start(0);
    return offset;
  }
  int64_t From() {
    OffsetMinutes();
    return from;
  }
  int64_t To() {
    OffsetMinutes();
    return to;
  }
  // Both ends belong to the window. Unlike From and To this does not resolve the limits: until See
  // has run they are wide open and everything is held.
  bool Holds(int64_t utcMs) const { return utcMs >= from && utcMs <= to; }
  bool Both() const { return options.from && options.to; }

 private:
  void Start(int offsetMinutes) {
    started = true;
    offset = offsetMinutes;
    // A missing end becomes the extreme of the type, so Holds needs no special case.
    from = options.from ? InstantOf(*options.from, offset) : INT64_MIN;
    to = options.to ? InstantOf(*options.to, offset) : INT64_MAX;
  }

  // Kept by reference, so the options must outlive the window.
  const PlotOptions& options;
  bool started = false;
  int offset = 0;
  int64_t from = INT64_MIN, to = INT64_MAX;
};

// A log as the first reading found it.
struct LogSeen {
  std::string path;
  uint64_t bytes = 0;
  int64_t firstMs = INT64_MAX;  // of its first reading in the window
};

// What standard input is, for the picture not to replace the file it
// comes from.
std::string StandardInputPath() {
#ifdef _WIN32
  return kStandardInput;
#else
  // Leads to the file the shell redirected, so that the check in RunPlot gets the log behind - and
  // not just the dash.
  return "/dev/stdin";
#endif
}

// Whether each log is a file that a second reading finds as the first did.
bool ReadableTwice(const std::vector<std::string>& logs) {
  for (const std::string& log : logs) {
    // One such log is enough to have all of them read once.
    if (log == kStandardInput || IdentityOf(log).kind != FileKind::kRegular) return false;
  }
  return true;
}

// Tells why a log that was read is no log to plot; false (told) then.
bool CheckedLog(const std::string& log, const LogContents& contents, SkippedLines& skipped) {
  // An empty log, with nothing skipped, passes. The lines of a log refused here are not told one
  // by one, since none of them is a reading; TellTheRest closes the account of the logs before it.
  if (contents.format == LoggedFormat::kUnknown && contents.skippedCount > 0) {
    skipped.TellTheRest();
    PrintError(log + " is not a log to plot: " +
               (contents.textLines > 0 ? "it is a text log" : "none of its lines is a reading") +
               "; zv3 plot reads the logs of zv3 log --csv or --jsonl");
    return false;
  }
  skipped.Tell(log, contents);
  // 0 means no change of format. With two formats in play, other is simply the one the log did not
  // start with.
  if (contents.formatChangeLine != 0) {
    skipped.TellTheRest();
    const LoggedFormat other =
        contents.format == LoggedFormat::kCsv ? LoggedFormat::kJsonLines : LoggedFormat::kCsv;
    PrintError(log + ":" + std::to_string(contents.formatChangeLine) + ": the log changes from " +
               LoggedFormatName(contents.format) + " to " + LoggedFormatName(other) +
               " here: a log holds one format");
    return false;
  }
  return true;
}

// Reads `log` handing its readings to `sink`; false (told) when it cannot.
bool ReadOneLog(const std::string& log, const LoggedReadingSink& sink, LogFileRead& read,
                LogContents& contents) {
  std::string why;
  if (ReadLogFile(log, sink, read, contents, why) == FileRead::kRead) return true;
  PrintError("cannot read the log " + log + ": " + why);
  return false;
}

// The logs read: what they hold, told as they are read, and the span of
// their readings; reduced as well when they are read once only.
struct PlotReading {
  PlotReading(const PlotOptions& options, PlotQuantity quantity, int pixels)
      : window(options), quantity(quantity), pixels(pixels) {}

  // The first reading of every log; false (told) for a log that cannot be
  // read or is no log to plot.
  bool ReadAll(const std::vector<std::string>& paths, bool once) {
    SkippedLines skipped;
    for (const std::string& path : paths) {
      LogSeen log = {path};
      LogContents contents;
      auto sink = [&](const LoggedReading& reading) {
        // First in the sink, because everything below that asks the window needs its zone. A
        // reading outside the window fixes it too.
        window.See(reading);
        // Cannot be done sooner: limits without an offset are known only from here. With both ends
        // given in the right order the columns are fixed at once, otherwise they grow; a reversed
        // pair is left for RunPlot to refuse.
        if (once && !reduction) Reduce(window.Both() && window.From() < window.To());
        // Asked before the window test, so that names are met in the order the logs were given,
        // whatever the window and the later order by time.
        const size_t index = names.IndexOf(reading, path);
        if (!window.Holds(reading.utcMs)) return;
        span.Add(reading.utcMs, PlottedValue(reading, quantity).flag);
        log.firstMs = std::min(log.firstMs, reading.utcMs);
        // Still empty in the first pass of two, which is after the names and the span only.
        if (reduction) reduction->Add(index, reading);
      };
      LogFileRead read;
      if (!ReadOneLog(path, sink, read, contents) || !CheckedLog(path, contents, skipped))
        return false;
      log.bytes = read.bytes;
      logs.push_back(log);
    }
    skipped.TellTheRest();
    return true;
  }

  // The second reading of the logs, in the order of their first readings
  // (the days of a rotated log in whatever order they are given), over the
  // span the first found; false (told) for a log that cannot be read.
  bool ReduceAgain(const ColumnSpan& columns) {
    reduction.emplace(quantity, columns, pixels);
    std::vector<LogSeen> ordered = logs;
    // For logs given as day 2, day 1 the second comes first. The sort is stable, so logs that
    // start at the same instant keep the order given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LogSeen& a, const LogSeen& b) { return a.firstMs < b.firstMs; });
    for (const LogSeen& log : ordered) {
      if (log.firstMs == INT64_MAX) continue;  // nothing in the window
      auto sink = [&](const LoggedReading& reading) {
        if (window.Holds(reading.utcMs)) reduction->Add(names.IndexOf(reading, log.path), reading);
      };
      LogFileRead read;
      // Stops where the first pass did, so lines added to a growing log in between stay out of the
      // span already fixed.
      read.maxBytes = log.bytes;
      LogContents contents;
      if (!ReadOneLog(log.path, sink, read, contents)) return false;
    }
    return true;
  }

  void Reduce(bool knownSpan) {
    std::optional<ColumnSpan> columns;
    if (knownSpan) columns = ColumnSpan{window.From(), window.To(), pixels};
    reduction.emplace(quantity, columns, pixels);
  }

  PlotWindow window;
  PlotQuantity quantity;
  int pixels;
  SeriesNames names;
  ReadingSpan span;
  std::vector<LogSeen> logs;
  std::optional<PlotReduction> reduction;
};

}  // namespace

cmdline::Rules<PlotOptions> PlotRules(const SensorCatalogue&) {
  cmdline::Rules<PlotOptions> rules;
  rules.push_back(cmdline::Valued("output", "FILE", &PlotOptions::output, FileNameValue,
                                  "the picture's file, or -o FILE (default: the first\n"
                                  "log's name with .svg), replaced whole"));
  // Belongs to the rule just pushed, so it must follow --output directly.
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
  // The order is kept, as the first log names the picture and its title by default.
  options.logs.push_back(log);
  return true;
}

std::string PlotOutputPath(const PlotOptions& options) {
  if (!options.output.empty()) return options.output;
  const std::string& log = options.logs.front();
  const size_t name = log.find_last_of("/\\") + 1;  // 0 without a folder
  const size_t dot = log.rfind('.');
  // The dot has to lie inside the file's name and not open it: "run.csv" gives "run.svg", while
  // "a.b/log" (dot 1, name 4) and "logs/.x" (both 5) only get .svg added.
  const bool extension = dot != std::string::npos && dot > name;
  return (extension ? log.substr(0, dot) : log) + kPictureExtension;
}

bool CheckPlot(const PlotOptions& options, std::string& error) {
  // Has to be first: front() below is undefined on an empty list.
  if (options.logs.empty()) {
    error = "give the logs to plot: zv3 plot LOG...";
    return false;
  }
  if (std::count(options.logs.begin(), options.logs.end(), kStandardInput) > 1) {
    error = "standard input is read once: give - once";
    return false;
  }
  // Only the first log matters, as it alone gives the default name: "a.csv -" passes and writes
  // a.svg.
  if (options.logs.front() == kStandardInput && options.output.empty()) {
    error = "give -o FILE for the picture of a log read from standard input";
    return false;
  }
  return true;
}

std::string PlotHelp(const SensorCatalogue& catalogue) {
  // The limits and the option list come from the constants and rules in use, so the text follows
  // them when they change.
  return CommandUsage("plot", PlotRules(catalogue), "LOG...") +
         "Draws logs of zv3 log --csv or --jsonl, of one unit or of several, as an\n"
         "SVG picture: one series a unit (named by its serial number, else by its\n"
         "address, else by the log's name), in colours told apart with colour\n"
         "blindness, over wall-clock time in the log's own zone, with round ticks and\n"
         "a legend of each series' min, max and mean. Missed and offline readings are\n"
         "gaps; a unit's faults are bands of its colour at their times, counted in the\n"
         "legend. Each pixel column keeps the minimum and maximum of its readings, so\n"
         "a spike or a fault is never lost and the picture stays small however long\n"
         "the log is; the readings are not kept, so neither is the memory. A log of -\n"
         "is standard input (then give -o), read once as it comes.\n"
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
    logs.push_back({"the log", log == kStandardInput ? StandardInputPath() : log});
  const OutputFile picture = {"the picture", PlotOutputPath(options), OutputUse::kReplaced,
                              LogRotation::kNone, ": give another -o FILE"};
  std::string error;
  // Done before anything is read, and with the path the picture will really get: a log called
  // a.svg has a.svg as its default picture.
  if (!CheckFiles(logs, {picture}, std::chrono::system_clock::now(), error)) {
    PrintError(error);
    return kExitUsage;
  }
  PlotLook look;
  look.title = options.title ? *options.title : DefaultTitle(options.logs);
  look.width = options.size.width;
  look.height = options.size.height;
  look.quantity = options.resistance ? PlotQuantity::kResistance : PlotQuantity::kTemperature;
  // Two passes serve to find a span that was not given in full. With both ends given one is
  // enough; a pipe allows only one, so a missing end there makes the columns grow.
  const bool twice = ReadableTwice(options.logs) && !(options.from && options.to);
  PlotReading reading(options, look.quantity, PlotColumns(look));
  if (!reading.ReadAll(options.logs, !twice)) return kExitUsage;
  const int64_t from = reading.window.From(), to = reading.window.To();
  // Tested this late because ends without an offset wait for the zone of the first reading. Equal
  // ends are refused too; a missing end is an extreme of the type and passes.
  if (from >= to) {
    PrintError("--from must come before --to");
    return kExitUsage;
  }
  if (!reading.span.shown) {
    PrintError("nothing to plot: no reading with a value or a fault" +
               std::string(options.from || options.to ? " in the span given" : ""));
    return kExitFailure;
  }
  PlotSpan span = {reading.span.fromMs, reading.span.toMs, reading.window.OffsetMinutes()};
  // An end the user gave wins over the readings, so the picture spans what was asked for even
  // where no reading lies.
  if (options.from) span.fromMs = from;
  if (options.to) span.toMs = to;
  // A lone reading, or several at one instant, would leave the axis without width; the margin on
  // both sides opens it.
  if (span.fromMs == span.toMs) {
    span.fromMs -= kInstantMarginMs;
    span.toMs += kInstantMarginMs;
  }
  // Made after the widening, so the columns cover the span drawn.
  const ColumnSpan columns = {span.fromMs, span.toMs, PlotColumns(look)};
  if (twice && !reading.ReduceAgain(columns)) return kExitUsage;
  // reduction is set by now: either ReduceAgain has just made it, or the only pass made it at its
  // first reading, without which the test of span.shown would have ended the run.
  const std::vector<PlottedSeries> series =
      reading.reduction->Series(reading.names.Names(), columns);
  const std::string output = PlotOutputPath(options);
  std::string svg, why;
  if (!PlotSvg(series, span, look, svg, why)) {
    PrintError("cannot plot: " + why);
    return kExitUsage;
  }
  // Reached only with a finished picture, so a refusal by PlotSvg leaves an earlier file
  // untouched.
  if (!ReplaceFileContent(output, svg, why, FileForm::kExact)) {
    PrintError("cannot write the picture " + output + ": " + why);
    return kExitUsage;
  }
  size_t readings = 0;
  // Sums what the series hold, so readings outside the window are not counted in the message.
  for (const PlottedSeries& one : series)
    readings += one.readings;
  PrintOut("Wrote " + output + ": " + CountText(series.size(), "series", "series") + ", " +
           CountText(readings, "reading", "readings") + ".\n");
  return kExitOk;
}
