/*
 * Writes a log's readings as lines of text, CSV or JSON, to a file or to standard output.
 * StartLineOutput picks the target and opens a file before any line is taken; LineOutput then
 * shapes each reading, and LogFile appends it. Lines that could not be written are tried again
 * after each round, and the end tells how many were lost.
 */
#include "log/line_output.h"

#include <memory>
#include <utility>

#include "log/log_file.h"
#include "readings/value_text.h"

namespace {

std::string Line(LogFormat format, const LogEntry& entry) {
  switch (format) {
    case LogFormat::kCsv: return LogCsvLine(entry);
    case LogFormat::kJsonLines: return LogJsonLine(entry);
    case LogFormat::kText: break;
  }
  return LogTextLine(entry);
}

class LineOutput : public LogOutput {
 public:
  LineOutput(std::unique_ptr<LogFile> file, LogLayout layout)
      : file(std::move(file)), layout(layout) {}

  // A log of several units names each line's unit by its serial number.
  bool NeedsSerials() const override { return layout.units; }
  void Logged(const LogReading& reading) override {
    if (layout.units) {
      file->Append(Line(layout.format, reading.entry), reading.when);
      return;
    }
    LogEntry alone = reading.entry;
    // The reading is const and belongs to the caller, so the unit is removed from a copy; the
    // lines of a log without units do not name one.
    alone.unit.reset();
    file->Append(Line(layout.format, alone), reading.when);
  }
  void RoundEnded(const std::vector<BusUnit>&, const LogClock&) override { file->Retry(); }
  LogOutputEnd Ended(const std::vector<BusUnit>&, const LogClock&) override {
    // Finish comes before the counts are read, so they tell the final state. With 3 dropped and 2
    // still held the text is ", 3 dropped, 2 not written", made to follow other words, and the
    // flag is true.
    file->Finish();
    const uint64_t dropped = file->Dropped(), unwritten = file->Held();
    return {(dropped ? ", " + std::to_string(dropped) + " dropped" : "") +
                (unwritten ? ", " + std::to_string(unwritten) + " not written" : ""),
            dropped + unwritten > 0};
  }

 private:
  std::unique_ptr<LogFile> file;
  const LogLayout layout;
};

std::string Header(const LogLayout& layout) {
  return layout.format == LogFormat::kCsv ? LogCsvHeader(layout.units) : "";
}

}  // namespace

cmdline::Rules<LogOutputOptions> LineOutputRules() {
  return cmdline::Within(&LogOutputOptions::file, OutputFileRules());
}

// True whatever the options say: without a file name the lines go to standard output.
bool LineOutputAsked(const LogOutputOptions&) { return true; }

bool CheckLineOutput(const LogOutputOptions& options, const std::string&, std::string& error) {
  return CheckLogFile(options.file, error);
}

std::vector<OutputFile> LineOutputFiles(const LogOutputOptions& options) {
  const LogFileOptions& file = options.file;
  // Standard output is no file, so there is none to list.
  if (file.output.empty()) return {};
  return {{"--output", file.output, OutputUse::kAppended, file.rotation, ""}};
}

LogOutputStart StartLineOutput(const LogOutputSetup& setup) {
  const LogFileOptions& options = setup.options.file;
  const LogLayout layout = setup.layout;
  if (options.output.empty()) {
    return {std::make_unique<LineOutput>(
        std::make_unique<LogFile>(LogFile::ToStandardOutput{}, Header(layout), setup.tell),
        layout)};
  }
  // A file that holds lines already takes only those of this log's layout.
  auto file = std::make_unique<LogFile>(options.output, options.rotation, Header(layout),
                                        setup.tell, kDefaultHeldLines,
                                        [layout](const std::string& line, std::string& why) {
                                          // The layout is captured by value, so the check does not
                                          // depend on this function's local variable.
                                          return FirstLineFits(line, layout, why);
                                        });
  std::string error;
  // On failure the reason is told here, and the caller gets no output, only the fault.
  if (!file->Open(setup.now, error)) {
    setup.tell(error);
    return {nullptr, LogStartFault::kUnusable};
  }
  return {std::make_unique<LineOutput>(std::move(file), layout)};
}
