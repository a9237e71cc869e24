// zv3 scan: one identity request to each address at each rate and parity,
// in the plan's order, with the plan's short time-out.
#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/option_values.h"
#include "cli/scan_plan.h"
#include "cli/stop_request.h"
#include "cli/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

std::string SettingText(const LineSetting& setting) {
  return IntText(int32_t(BaudRateTable[setting.baudIndex])) + " bit/s, " +
         ParityText(setting.parityIndex) + " parity";
}

std::string Count(size_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

// A line that the next one overwrites, on a terminal only; elsewhere a
// line for each setting.
class Progress {
 public:
  Progress() : shown(ErrIsTerminal()) {}
  ~Progress() { Clear(); }

  void Setting(const LineSetting& setting) {
    if (!shown) {
      PrintErr("Trying " + SettingText(setting) + ", addresses " +
               std::to_string(kMinSlaveAddress) + "-" + std::to_string(kMaxSlaveAddress) + ".\n");
    }
  }
  void Address(const LineSetting& setting, uint8_t address) {
    if (!shown) return;
    const std::string text = SettingText(setting) + ": address " + std::to_string(address) +
                             " of " + std::to_string(kMaxSlaveAddress);
    PrintErr("\r" + text + std::string(width > text.size() ? width - text.size() : 0, ' '));
    width = text.size();
  }
  // Before any other line.
  void Clear() {
    if (!shown || width == 0) return;
    PrintErr("\r" + std::string(width, ' ') + "\r");
    width = 0;
  }

 private:
  const bool shown;
  size_t width = 0;
};

enum class TryOutcome { kSilent, kZv3, kOther };

class Scanner {
 public:
  explicit Scanner(const ScanOptions& options) : options(options) {}

  int Run();

 private:
  TryOutcome Try(const LineSetting& setting, uint8_t address);

  const ScanOptions& options;
  Transmitter transmitter;
  Progress progress;
  bool lateTold = false;
};

TryOutcome Scanner::Try(const LineSetting& setting, uint8_t address) {
  const uint32_t rate = BaudRateTable[setting.baudIndex];
  progress.Address(setting, address);
  transmitter.Configure(rate, setting.parityIndex, address, ScanTimeouts(rate, options.waitMs));
  if (transmitter.ReadIdentity() == nullptr) return TryOutcome::kSilent;
  progress.Clear();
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
  PrintErr("Address " + std::to_string(address) + " at " + SettingText(setting) + " reports \"" +
           IdentityText(identity) + "\": not a ZV3.\n");
  return TryOutcome::kOther;
}

int Scanner::Run() {
  if (!transmitter.Open(options.port.c_str())) {
    PrintError(OpenError(options.port, transmitter.PortState()));
    return kExitNoPort;
  }
  const std::vector<LineSetting> order = ScanOrder(options.baudIndex, options.parityIndex);
  const size_t rates = options.baudIndex ? 1 : kBaudIndexCount;
  PrintErr("Scanning " + options.port + ": " + Count(rates, "rate", "rates") + ", " +
           Count(order.size() / rates, "parity", "parities") + ", " +
           Count(kScanAddressCount, "address", "addresses") + " each (" +
           Count(order.size() * kScanAddressCount, "try", "tries") + "); at most " +
           DurationText(WorstCaseMs(order, options.waitMs)) + ".\n");
  CatchStopRequests();

  for (const LineSetting& setting : order) {
    progress.Setting(setting);
    for (unsigned address = kMinSlaveAddress; address <= kMaxSlaveAddress; ++address) {
      if (StopRequested()) {
        progress.Clear();
        PrintError("scan stopped before a ZV3 was found");
        return kExitStopped;
      }
      if (Try(setting, uint8_t(address)) != TryOutcome::kZv3) continue;
      PrintOut(
          "Found a ZV3 at " + CommText(setting.baudIndex, setting.parityIndex, uint8_t(address)) +
          ".\nConnect with: --port " + options.port + " --baud " +
          std::to_string(BaudRateTable[setting.baudIndex]) + " --parity " +
          ParityOptionName(setting.parityIndex) + " --address " + std::to_string(address) + "\n");
      return kExitOk;
    }
  }
  progress.Clear();
  PrintError("no ZV3 answered at any rate, parity or address");
  return kExitFailure;
}

}  // namespace

int RunScan(const ScanOptions& options) {
  Scanner scanner(options);
  return scanner.Run();
}
