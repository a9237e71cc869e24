// zv3 set: the window tool's change handlers, one per option, in this
// order: wiring, sensor, filter (the input, as the window lists it), then
// address, rate and parity, then the restart. The communication settings
// take effect at a restart, and the wiring change restarts the
// transmitter, so they come after it; the transmitter goes on answering
// at the settings it was reached at until --restart.
//
// A failure ends the run at once. When something had been written before
// it, the transmitter holds a mix of old and new settings: the run says
// what it wrote, what it did not, and what the transmitter now holds.
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/request_text.h"
#include "cli/set_check.h"
#include "cli/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

constexpr uint32_t kMsPerSecond = 1000;

std::string Where(const CommSettings& comm) {
  return CommText(comm.baudIndex, comm.parityIndex, comm.address);
}

std::string OptionsFor(const CommSettings& comm) {
  return CommOptionsText(comm.baudIndex, comm.parityIndex, comm.address);
}

// Whether a request that failed may still have been carried out: its
// confirmation, not the request, may be what was lost.
bool MayHaveArrived(const RequestFailure& failure) {
  switch (failure.kind) {
    case RequestFailure::kNoAnswer:
    case RequestFailure::kShortReply:
    case RequestFailure::kCrcError:
    case RequestFailure::kPortGone: return true;
    default: return false;
  }
}

// What became of one change.
struct StepResult {
  std::optional<std::string> error;  // none: made
  bool mayHaveWritten = false;       // with an error: part of it may be in the transmitter
};

// One change: what it writes, and the requests that write it.
struct Step {
  std::string change;
  std::function<StepResult()> write;
};

std::string Listed(const std::vector<std::string>& texts) {
  std::string list;
  for (const std::string& text : texts)
    list += (list.empty() ? "" : ", ") + text;
  return list;
}

class SetRun {
 public:
  SetRun(const SetOptions& options, const SensorCatalogue& catalogue)
      : options(options), catalogue(catalogue), current(options.link.comm) {}

  int Run();

 private:
  std::vector<Step> Steps();
  StepResult Single(bool confirmed, const char* request);
  StepResult Guarded(RefusedStep refused, const RequestFailure& why, const char* change);
  // Reaches the transmitter again at the settings a restart leaves it at.
  std::optional<std::string> AnswersAfter(const char* restart);
  bool Verify(ReadBackValues& values);
  bool RestartLast(const ReadBackValues& values);
  // After a failure that left part of the changes written.
  void TellWhatIsHeld(const std::vector<std::string>& notWritten);
  int DryRun();

  const SetOptions& options;
  const SensorCatalogue& catalogue;
  Transmitter transmitter;
  CommSettings current;  // what the transmitter answers at now
  // Its communication registers, which a restart puts into effect.
  std::optional<CommRegisters> pending;
};

StepResult SetRun::Single(bool confirmed, const char* request) {
  if (confirmed) return {};
  const RequestFailure& failure = transmitter.LastFailure();
  return {RequestError(std::string("the ") + request + " write", failure), MayHaveArrived(failure)};
}

StepResult SetRun::Guarded(RefusedStep refused, const RequestFailure& why, const char* change) {
  if (refused == RefusedStep::kNone) return {};
  const std::string request =
      std::string("the ") + RefusedStepName(refused) + " request of the " + change + " change";
  // The sensor change writes range, table and code whatever the others
  // answer; the unlock writes no setting.
  const bool more = refused != RefusedStep::kUnlock && refused != RefusedStep::kWiring;
  return {RequestError(request, why),
          refused != RefusedStep::kUnlock && (more || MayHaveArrived(why))};
}

std::optional<std::string> SetRun::AnswersAfter(const char* restart) {
  const CommSettings next = CommAfterRestart(pending, current);
  if (options.dryRun) {
    // As the run would ask after a restart, once for all its tries.
    PrintOut(std::string("After ") + restart + ", at " + Where(next) + ":\n");
    ConfigureLink(transmitter, options.link, next);
    transmitter.ReadIdentity();
    current = next;
    return {};
  }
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
    steps.push_back({*text++, [this]() -> StepResult {
                       RequestFailure why;
                       const RefusedStep refused = ChangeWiring(transmitter, *options.wiring, &why);
                       StepResult result = Guarded(refused, why, "wiring");
                       if (result.error) return result;
                       // Written: whatever follows, the wiring is in.
                       return {AnswersAfter("the restart that follows the wiring change"), true};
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
  if (options.dryRun) return true;
  const std::vector<std::string> problems = ReadBackProblems(options, values);
  for (const std::string& problem : problems)
    PrintError(problem);
  if (!problems.empty()) return false;
  const std::string list = Listed(ChangeTexts(options));
  if (!list.empty()) PrintOut("Read back as written: " + list + ".\n");
  return true;
}

bool SetRun::RestartLast(const ReadBackValues& values) {
  if (!options.restart) {
    if (options.ChangesComm() && !options.dryRun) {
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
  if (options.dryRun) {
    // The dry run's read-back holds nothing: the settings written count.
    pending = CommRegisters{options.newAddress.value_or(current.address),
                            options.newBaudIndex.value_or(current.baudIndex),
                            options.newParityIndex.value_or(current.parityIndex)};
  }
  if (const std::optional<std::string> error = AnswersAfter("the restart")) {
    PrintError(*error);
    return false;
  }
  if (!options.dryRun) {
    PrintOut("Restarted; the transmitter answers at " + Where(current) + " (" +
             OptionsFor(current) + ").\n");
  }
  return true;
}

void SetRun::TellWhatIsHeld(const std::vector<std::string>& notWritten) {
  PrintOut("Not written: " + Listed(notWritten) + ".\n");
  const ReadBackValues held = ReadBack(transmitter, catalogue);
  PrintOut("The transmitter now holds: " + HeldText(held, current) + ".\n");
}

int SetRun::DryRun() {
  // Every request as it would go out, answered as if by registers all 0.
  transmitter.SetDryRun(
      [](const uint8_t* frame, uint16_t size) { PrintOut(RequestLine(frame, size) + "\n"); });
  ConfigureLink(transmitter, options.link);
  transmitter.ReadIdentity();
  CommRegisters comm;
  transmitter.ReadCommSettings(comm.address, comm.baudIndex, comm.parityIndex);
  pending = CommRegisters{current.address, current.baudIndex, current.parityIndex};
  for (const Step& step : Steps())
    step.write();
  ReadBackValues values;
  Verify(values);
  RestartLast(values);
  PrintErr("Dry run: nothing was sent.\n");
  return kExitOk;
}

int SetRun::Run() {
  if (options.dryRun) return DryRun();
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  CommRegisters comm;
  if (transmitter.ReadCommSettings(comm.address, comm.baudIndex, comm.parityIndex)) pending = comm;

  const std::vector<Step> steps = Steps();
  for (size_t i = 0; i < steps.size(); ++i) {
    const StepResult result = steps[i].write();
    if (!result.error) {
      PrintOut("Wrote " + steps[i].change + ".\n");
      continue;
    }
    PrintError(*result.error + "; no later change was sent");
    if (i == 0 && !result.mayHaveWritten) return kExitFailure;
    std::vector<std::string> notWritten;
    for (size_t j = i; j < steps.size(); ++j)
      notWritten.push_back(steps[j].change +
                           (j == i && result.mayHaveWritten ? " (in part, at most)" : ""));
    TellWhatIsHeld(notWritten);
    return kExitPartlyWritten;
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
