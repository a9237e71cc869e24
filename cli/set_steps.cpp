#include "cli/set_steps.h"

#include "cli/connection.h"
#include "link/modbus_protocol.h"
#include "transmitter/transmitter_steps.h"

namespace {

// Whether a request that failed may still have been carried out: its
// confirmation, not the request, may be what was lost (behind a stray, too).
bool MayHaveArrived(const RequestFailure& failure) {
  if (Unanswered(failure)) return true;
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

// Whether the transmitter took a guarded change whole: false with
// `failure` when it refused it at `refused`.
bool Guarded(RefusedStep refused, const RequestFailure& why, const char* change, LineKind line,
             StepFailure& failure) {
  if (refused == RefusedStep::kNone) return true;
  const std::string request =
      std::string("the ") + RefusedStepName(refused) + " request of the " + change + " change";
  // The sensor change writes range, table and code whatever the others
  // answer; the unlock writes no setting.
  const bool more = refused != RefusedStep::kUnlock && refused != RefusedStep::kWiring;
  // The transmitter refuses an unlock value that is not its firmware's.
  const bool wrongUnlock = refused == RefusedStep::kUnlock &&
                           why.kind == RequestFailure::kException &&
                           why.exceptionCode == modbus::kIllegalDataValue;
  failure = {RequestError(request, why, line) + (wrongUnlock ? kUnlockHint : ""),
             refused != RefusedStep::kUnlock && (more || MayHaveArrived(why))};
  return false;
}

}  // namespace

bool Written(bool confirmed, const StepContext& context, const char* label, StepFailure& failure) {
  if (confirmed) return true;
  const RequestFailure& why = context.transmitter.LastFailure();
  failure = {RequestError(std::string("the ") + label + " write", why, context.line),
             MayHaveArrived(why)};
  return false;
}

bool WriteWiring(StepContext& context, uint16_t wiring, const char* label, StepFailure& failure) {
  RequestFailure why;
  const RefusedStep refused = ChangeWiring(context.transmitter, wiring, &why);
  if (!Guarded(refused, why, label, context.line, failure)) return false;
  // Written: whatever follows, the wiring is in.
  const std::string restart = std::string("the restart that follows the ") + label + " change";
  if (context.answersAfter(restart.c_str(), failure.error)) return true;
  failure.mayHaveWritten = true;
  return false;
}

bool WriteSensor(StepContext& context, uint16_t position, const char* label, StepFailure& failure) {
  RequestFailure why;
  const RefusedStep refused =
      position < kSensorTypeCount
          ? ChangeSensor(context.transmitter, context.catalogue.At(position), &why)
          : ChangeSensor(context.transmitter, *context.matched, &why);
  return Guarded(refused, why, label, context.line, failure);
}
