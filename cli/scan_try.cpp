#include "cli/scan_try.h"

#include <algorithm>

#include "cli/connection.h"
#include "platform/console.h"
#include "readings/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

// What comes first in a confirmation may be another address's answer that
// an adapter held back; the address is asked again, up to this many times
// in all.
constexpr int kConfirmAsks = 3;

}  // namespace

std::string LineSettingText(const LineSetting& setting) {
  return IntText(int32_t(BaudRateTable[setting.baudIndex])) + " bit/s, " +
         ParityText(setting.parityIndex) + " parity";
}

void ScanTry::TellLate() {
  if (lateTold) return;
  if (beforeTelling) beforeTelling();
  PrintError(
      "an answer came after the scan's time-out; a slow transmitter or adapter may "
      "need a longer --wait");
  lateTold = true;
}

void ScanTry::Heard(uint8_t sender) {
  if (sender < kMinSlaveAddress || sender > kMaxSlaveAddress) return;  // no transmitter's
  // Not asked at this setting yet: the answer to a try at the one before.
  if (sender > lastTried) return TellLate();
  if (judged[sender] || std::find(heard.begin(), heard.end(), sender) != heard.end()) return;
  heard.push_back(sender);
}

bool ScanTry::HeardStray() {
  const RequestFailure& failure = transmitter.LastFailure();
  if (failure.kind != RequestFailure::kStray) return false;
  Heard(failure.replyAddress);
  return true;
}

void ScanTry::HeardLate() {
  const uint8_t sender = transmitter.LateReplyAddress();
  if (sender != 0) Heard(sender);
}

ScanTry::Judgement ScanTry::Confirm(uint8_t address) {
  const uint32_t rate = BaudRateTable[setting.baudIndex];
  // The master's full time-outs, but never shorter than the try's: a
  // transmitter found with a longer --wait answers again as slowly.
  LineTimeouts timeouts = ModbusMaster::TimeoutsFor(rate);
  timeouts.readConstantMs =
      std::max(timeouts.readConstantMs, ScanTimeouts(rate, waitMs).readConstantMs);
  transmitter.Configure(rate, setting.parityIndex, address, timeouts);
  for (int ask = 0; ask < kConfirmAsks; ++ask) {
    const char* identity = transmitter.ReadIdentity();
    HeardLate();
    if (identity == nullptr) {
      if (!HeardStray()) return Judgement::kSilent;
      continue;
    }
    if (IsZv3(identity)) return Judgement::kZv3;
    PrintErr("Address " + std::to_string(address) + " at " + LineSettingText(setting) +
             " reports \"" + IdentityText(identity) + "\": not a ZV3.\n");
    return Judgement::kOther;
  }
  return Judgement::kSilent;
}

std::vector<uint8_t> ScanTry::Try(const LineSetting& at, uint8_t address) {
  if (at.baudIndex != setting.baudIndex || at.parityIndex != setting.parityIndex ||
      address <= lastTried) {
    setting = at;
    judged.reset();
    heard.clear();
  }
  lastTried = address;
  const uint32_t rate = BaudRateTable[setting.baudIndex];
  transmitter.Configure(rate, setting.parityIndex, address, ScanTimeouts(rate, waitMs));
  const bool answered = transmitter.ReadIdentity() != nullptr;
  // What came before the request, before what came after it.
  HeardLate();
  if (answered) {
    Heard(address);
  } else {
    HeardStray();
  }

  // A short time-out lets an answer land in a later try: only what
  // answers again within the master's full time-outs counts.
  std::vector<uint8_t> zv3s;
  if (!heard.empty() && beforeTelling) beforeTelling();
  while (!heard.empty()) {
    const uint8_t next = heard.front();
    heard.pop_front();
    judged[next] = true;
    const Judgement judgement = Confirm(next);
    if (judgement == Judgement::kZv3) zv3s.push_back(next);
    if (judgement == Judgement::kSilent) TellLate();
  }
  return zv3s;
}
