#include "cli/scan_try.h"

#include "cli/connection.h"
#include "cli/console.h"
#include "cli/value_text.h"
#include "transmitter/transmitter_steps.h"

std::string LineSettingText(const LineSetting& setting) {
  return IntText(int32_t(BaudRateTable[setting.baudIndex])) + " bit/s, " +
         ParityText(setting.parityIndex) + " parity";
}

TryOutcome ScanTry::Try(const LineSetting& setting, uint8_t address) {
  const uint32_t rate = BaudRateTable[setting.baudIndex];
  transmitter.Configure(rate, setting.parityIndex, address, ScanTimeouts(rate, waitMs));
  if (transmitter.ReadIdentity() == nullptr) return TryOutcome::kSilent;
  if (beforeTelling) beforeTelling();
  // A try's short time-out lets the late answer of a slow transmitter land
  // in the next try, at another address: only what answers again within
  // the master's full time-outs counts.
  transmitter.Configure(rate, setting.parityIndex, address);
  const char* identity = transmitter.ReadIdentity();
  if (identity == nullptr) {
    if (!lateTold) {
      PrintError(
          "an answer came after the scan's time-out; a slow transmitter or adapter may "
          "need a longer --wait");
      lateTold = true;
    }
    return TryOutcome::kSilent;
  }
  if (IsZv3(identity)) return TryOutcome::kZv3;
  PrintErr("Address " + std::to_string(address) + " at " + LineSettingText(setting) +
           " reports \"" + IdentityText(identity) + "\": not a ZV3.\n");
  return TryOutcome::kOther;
}
