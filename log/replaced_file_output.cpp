/*
 * Makes a log output of any function that turns the units into text: the start checks that the
 * path can be replaced, then each round's end passes fresh text to a StatusFile. Single readings
 * are ignored, as the content comes from the units' state.
 */
#include "log/replaced_file_output.h"

#include <memory>
#include <utility>

#include "log/status_file.h"

namespace {

class ReplacedFileOutput : public LogOutput {
 public:
  ReplacedFileOutput(StatusFile file, UnitsContent content)
      : file(std::move(file)), content(std::move(content)) {}

  // Its content names every unit by its serial number.
  bool NeedsSerials() const override { return true; }
  void Logged(const LogReading&) override {}
  void RoundEnded(const std::vector<BusUnit>& units, const LogClock& clock) override {
    file.Write(content(units, clock));
  }
  // Writes once more, so that the file holds the state at the end. A failed write is told by the
  // StatusFile and does not change the end returned.
  LogOutputEnd Ended(const std::vector<BusUnit>& units, const LogClock& clock) override {
    file.Write(content(units, clock));
    return {};
  }

 private:
  StatusFile file;
  UnitsContent content;
};

}  // namespace

LogOutputStart StartReplacedFileOutput(const std::string& path, const LogOutputSetup& setup,
                                       const std::string& what, FileForm form,
                                       UnitsContent content) {
  std::string error;
  if (!CanReplaceFile(path, error)) {
    setup.tell("cannot write " + path + ": " + error);
    return {nullptr, LogStartFault::kUnusable};
  }
  return {std::make_unique<ReplacedFileOutput>(StatusFile(path, setup.tell, what, form),
                                               std::move(content))};
}
