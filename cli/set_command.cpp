// zv3 set: the window tool's change handlers, one per option, in this
// order: wiring, sensor, filter (the input, as the window lists it), then
// address, rate and parity, then the restart. The communication settings
// take effect at a restart, and the wiring change restarts the
// transmitter, so they come after it; the transmitter goes on answering
// at the settings it was reached at until --restart.
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/option_values.h"
#include "cli/set_check.h"
#include "cli/value_text.h"
#include "transmitter/comm_names.h"
#include "transmitter/transmitter_steps.h"

namespace {

constexpr uint32_t kMsPerSecond = 1000;

std::string Where(const CommSettings& comm) {
  return CommText(comm.baudIndex, comm.parityIndex, comm.address);
}

std::string OptionsFor(const CommSettings& comm) {
  return "--baud " + std::to_string(BaudRateTable[comm.baudIndex]) + " --parity " +
         ParityKeyword(comm.parityIndex) + " --address " + std::to_string(comm.address);
}

std::string RefusalOf(const std::string& request, const RequestFailure& failure) {
  return RequestError(request, failure) + "; no later change was sent";
}

// One change: what it writes, and the requests that write it. `write`
// returns an error sentence, or nothing when the change was made.
struct Step {
  std::string change;
  std::function<std::optional<std::string>()> write;
};

class SetRun {
 public:
  SetRun(const SetOptions& options, const SensorCatalogue& catalogue)
      : options(options), catalogue(catalogue), current(options.link.comm) {}

  int Run();

 private:
  std::vector<Step> Steps();
  std::optional<std::string> Single(bool confirmed, const char* request);
  std::optional<std::string> Guarded(RefusedStep refused, const RequestFailure& why,
                                     const char* change);
  // Reaches the transmitter again at the settings a restart leaves it at.
  std::optional<std::string> AnswersAfter(const char* restart);
  bool Verify(ReadBackValues& values);
  bool RestartLast(const ReadBackValues& values);

  const SetOptions& options;
  const SensorCatalogue& catalogue;
  Transmitter transmitter;
  CommSettings current;  // what the transmitter answers at now
  // Its communication registers, which a restart puts into effect.
  std::optional<CommRegisters> pending;
};

std::optional<std::string> SetRun::Single(bool confirmed, const char* request) {
  if (confirmed) return {};
  return RefusalOf(std::string("the ") + request + " write", transmitter.LastFailure());
}

std::optional<std::string> SetRun::Guarded(RefusedStep refused, const RequestFailure& why,
                                           const char* change) {
  if (refused == RefusedStep::kNone) return {};
  return RefusalOf(
      std::string("the ") + RefusedStepName(refused) + " request of the " + change + " change",
      why);
}

std::optional<std::string> SetRun::AnswersAfter(const char* restart) {
  const CommSettings next = CommAfterRestart(pending, current);
  const Connection connection = AwaitAnswer(transmitter, options.link, next);
  if (connection.outcome == ConnectOutcome::kNotZv3) {
    return std::string("after ") + restart + " the device at " + Where(next) + " reports \"" +
           connection.identity + "\", not ZV3";
  }
  if (connection.outcome != ConnectOutcome::kConnected) {
    return "no answer within " + std::to_string(kRestartAnswerBudgetMs / kMsPerSecond) +
           " s after " + restart + ", at " + Where(next) + " (zv3 scan finds a transmitter)";
  }
  current = next;
  return {};
}

std::vector<Step> SetRun::Steps() {
  const std::vector<std::string> texts = ChangeTexts(options);
  auto text = texts.begin();
  std::vector<Step> steps;
  if (options.wiring) {
    steps.push_back({*text++, [this] {
                       RequestFailure why;
                       const RefusedStep refused = ChangeWiring(transmitter, *options.wiring, &why);
                       std::optional<std::string> error = Guarded(refused, why, "wiring");
                       return error ? error
                                    : AnswersAfter("the restart that follows the wiring change");
                     }});
  }
  if (options.sensor != nullptr) {
    steps.push_back({*text++, [this] {
                       RequestFailure why;
                       const RefusedStep refused = ChangeSensor(transmitter, *options.sensor, &why);
                       return Guarded(refused, why, "sensor");
                     }});
  }
  if (options.filter) {
    steps.push_back(
        {*text++, [this] { return Single(transmitter.WriteFilter(*options.filter), "filter"); }});
  }
  if (options.newAddress) {
    steps.push_back({*text++, [this] {
                       return Single(transmitter.WriteAddress(*options.newAddress), "address");
                     }});
  }
  if (options.newBaudIndex) {
    steps.push_back({*text++, [this] {
                       return Single(transmitter.WriteBaudIndex(*options.newBaudIndex),
                                     "baud rate");
                     }});
  }
  if (options.newParityIndex) {
    steps.push_back({*text++, [this] {
                       return Single(transmitter.WriteParityIndex(*options.newParityIndex),
                                     "parity");
                     }});
  }
  return steps;
}

bool SetRun::Verify(ReadBackValues& values) {
  values = ReadBack(transmitter, catalogue);
  const std::vector<std::string> problems = ReadBackProblems(options, values);
  for (const std::string& problem : problems)
    PrintError(problem);
  if (!problems.empty()) return false;
  std::string list;
  for (const std::string& text : ChangeTexts(options))
    list += (list.empty() ? "" : ", ") + text;
  if (!list.empty()) PrintOut("Read back as written: " + list + ".\n");
  return true;
}

bool SetRun::RestartLast(const ReadBackValues& values) {
  if (!options.restart) {
    if (options.ChangesComm()) {
      PrintOut(
          "The new communication settings take effect at the next restart (--restart); until "
          "then the transmitter answers at " +
          Where(current) + ".\n");
    }
    return true;
  }
  // Not confirmed by a transmitter that restarts at once: that is no refusal.
  transmitter.Restart();
  pending = values.comm;
  if (const std::optional<std::string> error = AnswersAfter("the restart")) {
    PrintError(*error);
    return false;
  }
  PrintOut("Restarted; the transmitter answers at " + Where(current) + " (" + OptionsFor(current) +
           ").\n");
  return true;
}

int SetRun::Run() {
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  CommRegisters comm;
  if (transmitter.ReadCommSettings(comm.address, comm.baudIndex, comm.parityIndex)) pending = comm;

  for (const Step& step : Steps()) {
    if (const std::optional<std::string> error = step.write()) {
      PrintError(*error);
      return kExitFailure;
    }
    PrintOut("Wrote " + step.change + ".\n");
  }
  ReadBackValues values;
  if (!Verify(values) || !RestartLast(values)) return kExitFailure;
  return kExitOk;
}

}  // namespace

int RunSet(const SetOptions& options, const SensorCatalogue& catalogue) {
  SetRun run(options, catalogue);
  return run.Run();
}
