#include "cli/set_steps.h"

#include "cli/connection.h"
#include "link/modbus_protocol.h"
#include "transmitter/transmitter_steps.h"

namespace {

// Whether a request that failed may still have been carried out: its
// confirmation, not the request, may be what was lost (behind a stray, too).
bool MayHaveArrived(const RequestFailure& failure) {
  switch (failure.kind) {
    case RequestFailure::kNoAnswer:
    case RequestFailure::kShortReply:
    case RequestFailure::kCrcError:
    case RequestFailure::kStray:
    case RequestFailure::kPortGone: return true;
    default: return false;
  }
}

constexpr char kUnlockHint[] =
    " (the unlock value is a firmware setting: check zv3config.ini or --firmware)";

// A guarded change that the transmitter refused at `refused`.
StepResult Guarded(RefusedStep refused, const RequestFailure& why, const char* change) {
  if (refused == RefusedStep::kNone) return {};
  const std::string request =
      std::string("the ") + RefusedStepName(refused) + " request of the " + change + " change";
  // The sensor change writes range, table and code whatever the others
  // answer; the unlock writes no setting.
  const bool more = refused != RefusedStep::kUnlock && refused != RefusedStep::kWiring;
  // The transmitter refuses an unlock value that is not its firmware's.
  const bool wrongUnlock = refused == RefusedStep::kUnlock &&
                           why.kind == RequestFailure::kException &&
                           why.exceptionCode == modbus::kIllegalDataValue;
  return {RequestError(request, why) + (wrongUnlock ? kUnlockHint : ""),
          refused != RefusedStep::kUnlock && (more || MayHaveArrived(why))};
}

}  // namespace

StepResult Written(bool confirmed, const Transmitter& transmitter, const char* label) {
  if (confirmed) return {};
  const RequestFailure& failure = transmitter.LastFailure();
  return {RequestError(std::string("the ") + label + " write", failure), MayHaveArrived(failure)};
}

StepResult WriteWiring(StepContext& context, uint16_t wiring, const char* label) {
  RequestFailure why;
  const RefusedStep refused = ChangeWiring(context.transmitter, wiring, &why);
  StepResult result = Guarded(refused, why, label);
  if (result.error) return result;
  // Written: whatever follows, the wiring is in.
  const std::string restart = std::string("the restart that follows the ") + label + " change";
  return {context.answersAfter(restart.c_str()), true};
}

StepResult WriteSensor(StepContext& context, uint16_t position, const char* label) {
  RequestFailure why;
  const RefusedStep refused =
      ChangeSensor(context.transmitter, context.catalogue.At(position), &why);
  return Guarded(refused, why, label);
}
