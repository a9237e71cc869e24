// zv3 scan: one identity request to each address at each rate and parity,
// in the plan's order, with the plan's short time-out. Its length is told
// as an estimate: the tries that nobody answers, at their time-outs.
#include "cli/scan_command.h"

#include <chrono>
#include <optional>
#include <vector>

#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/scan_plan.h"
#include "cli/scan_try.h"
#include "cmdline/number_value.h"
#include "cmdline/transmitter_values.h"
#include "platform/console.h"
#include "platform/stop_request.h"
#include "readings/json_writer.h"
#include "readings/value_text.h"
#include "runtime/time_units.h"
#include "texts/list_text.h"
#include "transmitter/comm_names.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Clock = std::chrono::steady_clock;

// How a scan sweeps its line: a serial port, and the serial port behind an
// RFC 2217 server, take every rate and parity set; a raw server's serial
// port keeps its own, which zv3 cannot change; a gateway sets its line's
// itself, and is asked for its unit ids alone.
enum class Sweep { kSettings, kServersSetting, kUnitIds };

Sweep SweepOf(LineKind kind) {
  switch (kind) {
    case LineKind::kSerial:
    case LineKind::kRfc2217: break;
    case LineKind::kRtuOverTcp: return Sweep::kServersSetting;
    case LineKind::kModbusTcp: return Sweep::kUnitIds;
  }
  return Sweep::kSettings;
}

// The options as the scan takes them: on a line whose rate and parity
// zv3 cannot change, the one setting given or the default.
ScanOptions Narrowed(const ScanOptions& options) {
  ScanOptions narrowed = options;
  if (SweepOf(options.link.line.kind) == Sweep::kSettings) return narrowed;
  narrowed.baudIndex = options.baudIndex.value_or(kDefaultCommSettings.baudIndex);
  narrowed.parityIndex = options.parityIndex.value_or(kDefaultCommSettings.parityIndex);
  return narrowed;
}

// Said once, before the scan, where it tries one setting only.
std::string OneSettingText(const ScanOptions& options) {
  const LineSetting setting = {*options.baudIndex, *options.parityIndex};
  if (SweepOf(options.link.line.kind) == Sweep::kUnitIds) {
    return "The gateway at " + options.link.port +
           " sets its line's rate and parity itself: only its unit ids are scanned.\n";
  }
  return "The serial port behind " + options.link.port +
         " keeps the server's rate and parity, which zv3 cannot change: only " +
         LineSettingText(setting) + " is tried (--baud and --parity name the server's).\n";
}

std::string OptionsFor(const ScanOptions& options, const LineSetting& setting, unsigned address) {
  if (SweepOf(options.link.line.kind) == Sweep::kUnitIds)
    return "--address " + std::to_string(address);
  return CommOptionsText(setting.baudIndex, setting.parityIndex, uint8_t(address));
}

std::string FoundAt(const ScanOptions& options, const LineSetting& setting, unsigned address) {
  if (SweepOf(options.link.line.kind) == Sweep::kUnitIds) return "unit " + std::to_string(address);
  return CommText(setting.baudIndex, setting.parityIndex, uint8_t(address));
}

// What was searched: "at any rate, parity or address", "at 19200 bit/s,
// Even parity, any address", "at any unit id".
std::string Searched(const ScanOptions& options) {
  if (SweepOf(options.link.line.kind) == Sweep::kUnitIds) return "at any unit id";
  if (!options.baudIndex && !options.parityIndex) return "at any rate, parity or address";
  std::string text = "at ";
  text += options.baudIndex ? IntText(int32_t(BaudRateTable[*options.baudIndex])) + " bit/s"
                            : std::string("any rate");
  text += ", ";
  text += options.parityIndex ? std::string(ParityText(*options.parityIndex)) + " parity"
                              : std::string("any parity");
  return text + ", any address";
}

// A line that the next one overwrites, on a terminal only; elsewhere a
// line for each setting. Through a gateway, which has one setting, the
// unit ids alone.
class Progress {
 public:
  explicit Progress(bool unitIds) : shown(ErrIsTerminal()), unitIds(unitIds), start(Clock::now()) {}
  ~Progress() { Clear(); }

  void Setting(const LineSetting& setting) {
    if (!shown && !unitIds) {
      PrintErr("Trying " + LineSettingText(setting) + ", addresses " +
               std::to_string(kMinSlaveAddress) + "-" + std::to_string(kMaxSlaveAddress) + ".\n");
    }
  }
  // With the time taken and about how much is left, if nobody answers.
  void Address(const LineSetting& setting, uint8_t address, uint64_t leftMs) {
    if (!shown) return;
    const uint64_t elapsed = uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    // Whole seconds taken, rounded down; the time left rounds up.
    const std::string text = (unitIds ? "unit " : LineSettingText(setting) + ": address ") +
                             std::to_string(address) + " of " + std::to_string(kMaxSlaveAddress) +
                             "; " + DurationText(elapsed / kMsPerSecond * kMsPerSecond) +
                             " taken, about " + DurationText(leftMs) + " left";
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
  const bool unitIds;
  const Clock::time_point start;
  size_t width = 0;
};

// A ZV3 found, at the setting it answered first; an adapter that does not
// check parity brings the same unit at other settings too.
struct Found {
  LineSetting setting;
  unsigned address;
  std::optional<uint32_t> serial;  // absent when its read failed
  std::vector<LineSetting> alsoAt;
};

class Scanner {
 public:
  explicit Scanner(const ScanOptions& options)
      : options(Narrowed(options)),
        progress(SweepOf(options.link.line.kind) == Sweep::kUnitIds),
        tries(transmitter, options.waitMs, [this] { progress.Clear(); }) {}

  int Run();

 private:
  void Tell(const Found& found);
  // The unit at `address`, now heard at `setting`: a new one, or one found
  // before at another setting (the same serial number at the same address).
  // True when it is new.
  bool Add(const LineSetting& setting, uint8_t address);
  int Report();

  const ScanOptions options;
  Transmitter transmitter;
  Progress progress;
  ScanTry tries;
  std::vector<Found> found;
};

void Scanner::Tell(const Found& one) {
  if (options.json) return;  // all of them at the end
  if (options.all) {
    PrintOut("Found a ZV3 at " + FoundAt(options, one.setting, one.address) + " (" +
             OptionsFor(options, one.setting, one.address) + ").\n");
    return;
  }
  PrintOut("Found a ZV3 at " + FoundAt(options, one.setting, one.address) +
           ".\nConnect with: --port " + options.link.port + " " +
           OptionsFor(options, one.setting, one.address) + "\n");
}

// Only the address is set before the read, because Try has left the transmitter at `setting`.
// Several addresses may be confirmed in one try, so the current one need not be this one.
bool Scanner::Add(const LineSetting& setting, uint8_t address) {
  transmitter.SetAddress(address);
  uint32_t serial = 0;
  const bool read = transmitter.ReadSerialNumber(serial);
  for (Found& earlier : found) {
    // A serial number that could not be read, now or earlier, matches nothing: the unit is then
    // listed as a new entry rather than merged on its address alone.
    if (!read || !earlier.serial || *earlier.serial != serial || earlier.address != address)
      continue;
    earlier.alsoAt.push_back(setting);
    if (!options.json) {
      PrintOut("  the same ZV3 (" + SerialNumberText(serial) + ") also answers at " +
               LineSettingText(setting) + ".\n");
    }
    return false;
  }
  found.push_back({setting, address, read ? std::optional<uint32_t>(serial) : std::nullopt, {}});
  Tell(found.back());
  return true;
}

int Scanner::Report() {
  progress.Clear();
  if (found.empty()) {
    return Fail("no ZV3 answered " + Searched(options), kExitFailure, options.json);
  }
  if (options.json) {
    std::vector<JsonObject> entries;
    for (const Found& one : found) {
      JsonObject entry;
      entry.Int("address", one.address)
          .Int("baud_rate", BaudRateTable[one.setting.baudIndex])
          .String("parity_letter", std::string(1, ParityLetter(one.setting.parityIndex)))
          .String("options", OptionsFor(options, one.setting, one.address));
      if (one.serial) entry.Int("serial_number", *one.serial);
      std::vector<JsonObject> others;
      for (const LineSetting& other : one.alsoAt) {
        others.push_back(
            JsonObject()
                .Int("baud_rate", BaudRateTable[other.baudIndex])
                .String("parity_letter", std::string(1, ParityLetter(other.parityIndex))));
      }
      if (!others.empty()) entry.Objects("also_answers_at", others);
      entries.push_back(entry);
    }
    JsonObject json;
    json.String("port", options.link.port).Objects("found", entries);
    PrintOut(json.Text());
  } else if (options.all) {
    PrintErr(CountText(found.size(), "ZV3 found.", "ZV3s found.") + "\n");
  }
  return kExitOk;
}

int Scanner::Run() {
  if (!OpenLink(transmitter, options.link)) {
    return Fail(OpenError(options.link, transmitter.PortState()), kExitNoConnection, options.json);
  }
  transmitter.SetEcho(options.link.echo);
  transmitter.SetRts(options.link.rts);
  const std::vector<LineSetting> order = ScanOrder(options.baudIndex, options.parityIndex);
  const size_t rates = options.baudIndex ? 1 : kBaudIndexCount;
  const uint32_t allowanceMs =
      IsNetworkLine(options.link.line.kind) ? options.link.netTimeoutMs : 0;
  uint64_t leftMs = WorstCaseMs(order, options.waitMs, allowanceMs);
  const Sweep sweep = SweepOf(options.link.line.kind);
  if (sweep != Sweep::kSettings) PrintErr(OneSettingText(options));
  const std::string tried =
      sweep == Sweep::kUnitIds ? CountText(kScanAddressCount, "unit id", "unit ids")
                               : CountText(rates, "rate", "rates") + ", " +
                                     CountText(order.size() / rates, "parity", "parities") + ", " +
                                     CountText(kScanAddressCount, "address", "addresses") + " each";
  PrintErr("Scanning " + options.link.port + ": " + tried + "; about " + DurationText(leftMs) +
           " if none answers.\n");
  CatchStopRequests();

  size_t refused = 0;
  for (const LineSetting& setting : order) {
    progress.Setting(setting);
    const uint64_t tryMs =
        SilentTryMs(BaudRateTable[setting.baudIndex], options.waitMs, allowanceMs);
    leftMs -= std::min<uint64_t>(leftMs, kLineSettingChangeMs);
    // A setting the driver refuses would only bring failed requests.
    if (!transmitter.Configure(BaudRateTable[setting.baudIndex], setting.parityIndex,
                               kMinSlaveAddress)) {
      const PortError& why = transmitter.PortState();
      if (why.kind != PortError::kSettingsRefused || ++refused == order.size()) {
        progress.Clear();
        return Fail(OpenError(options.link, why), kExitNoConnection, options.json);
      }
      progress.Clear();
      PrintError("the port refused " + LineSettingText(setting) + ": " + SystemErrorText(why.code) +
                 "; skipped");
      leftMs -= std::min(leftMs, tryMs * kScanAddressCount);
      continue;
    }
    for (unsigned address = kMinSlaveAddress; address <= kMaxSlaveAddress; ++address) {
      if (StopRequested()) {
        progress.Clear();
        const std::string stopped =
            found.empty()
                ? "scan stopped before a ZV3 was found"
                : "scan stopped after " + CountText(found.size(), "ZV3", "ZV3s") + " found";
        return Fail(stopped, kExitStopped, options.json);
      }
      progress.Address(setting, uint8_t(address), leftMs);
      leftMs -= std::min(leftMs, tryMs);
      for (uint8_t zv3 : tries.Try(setting, uint8_t(address))) {
        if (!options.all) {
          found.push_back({setting, zv3, std::nullopt, {}});
          Tell(found.back());
          return Report();
        }
        Add(setting, zv3);
      }
    }
  }
  return Report();
}

// "even, odd, none and mark", as the scan tries them at each rate.
std::string ParityOrder(const std::vector<LineSetting>& order) {
  std::vector<std::string> parities;
  // The first entries share one rate and run through the parities in order. This needs an order
  // without a rate or parity filter, as ScanHelp passes.
  for (size_t i = 0; i < kParityIndexCount; ++i)
    parities.push_back(ParityKeyword(order[i].parityIndex));
  return ListText(parities, " and ");
}

}  // namespace

cmdline::Rules<ScanOptions> ScanRules(const SensorCatalogue&) {
  cmdline::Rules<ScanOptions> rules = PortAndAdapterRulesOf<ScanOptions>(PortHelp());
  rules.push_back(
      cmdline::Valued("baud", "B", &ScanOptions::baudIndex, BaudIndexValue, "try this rate only"));
  rules.push_back(cmdline::Valued("parity", "P", &ScanOptions::parityIndex, ParityIndexValue,
                                  "try this parity only (none, odd, even or mark, or n, o,\n"
                                  "e or m)"));
  rules.push_back(cmdline::Valued("wait", "MS", &ScanOptions::waitMs,
                                  WholeIn<uint32_t, kMinScanWaitMs, kMaxScanWaitMs>,
                                  "how long an address may take to begin its answer after\n"
                                  "the request, " +
                                      RangeText(kMinScanWaitMs, kMaxScanWaitMs) + " ms (default " +
                                      std::to_string(kDefaultScanWaitMs) +
                                      "); raise it for a slow\n"
                                      "adapter or transmitter"));
  rules.push_back(cmdline::Switch("all", &ScanOptions::all,
                                  "every ZV3 on the line, each printed as it is found"));
  rules.push_back(cmdline::Switch("json", &ScanOptions::json, JsonHelp()));
  // The other commands' time-out and retries, which a scan does its own way.
  rules.push_back(cmdline::Refused<ScanOptions>(
      "timeout", "--wait MS is its time-out, how long an address may take to begin its answer"));
  rules.push_back(cmdline::Refused<ScanOptions>(
      "retries", "each address that answers is asked once more with the full time-outs"));
  return rules;
}

std::string ScanHelp(const SensorCatalogue& catalogue) {
  const std::vector<LineSetting> order = ScanOrder();
  std::string rates;
  for (size_t i = 0; i < order.size(); i += kParityIndexCount)
    rates += (rates.empty() ? "" : ", ") + std::to_string(BaudRateTable[order[i].baudIndex]);
  return CommandUsage("scan", ScanRules(catalogue)) +
         "Finds a ZV3 whose address, rate or parity is unknown: it asks every address\n" +
         RangeText(kMinSlaveAddress, kMaxSlaveAddress) +
         " for its identity at each rate and parity, the likely ones first, and\n"
         "stops at the first ZV3, printing the options that reach it. The rates in\n"
         "order: " +
         rates + "; at each\n" + ParityOrder(order) +
         " parity. Before it starts it prints about how long\n"
         "it takes if nothing answers; on a terminal it shows its progress, the time\n"
         "taken and about how much is left. Ctrl-C stops it (exit status " +
         std::to_string(kExitStopped) +
         ").\n"
         "With --all it lists every ZV3 on the line; one that answers at several\n"
         "settings (the same serial number at the same address, behind an adapter\n"
         "that does not check parity) is listed once, with where it also answers.\n"
         "It takes no --timeout or --retries: --wait is its time-out, and each\n"
         "address that answers is asked once more with the full time-outs.\n"
         "Through rfc2217:// the server sets each rate and parity on its serial port,\n"
         "and the scan goes as on a COM port. Through tcp:// the server's serial port\n"
         "keeps its own rate and parity, which zv3 cannot change: only --baud and\n"
         "--parity are tried (by default 19200 bit/s, even parity). Through a\n"
         "modbus-tcp:// gateway, which sets its line's itself, only the unit ids " +
         RangeText(kMinSlaveAddress, kMaxSlaveAddress) +
         "\n"
         "are asked; one that the gateway says did not answer (exception 11) is not\n"
         "there. Each try waits --net-timeout longer on a line behind the network.\n"
         "\n" +
         OptionsHelp(ScanRules(catalogue)) + "\n" + ExitHelp();
}

// The scanner lives only for this call, within the lifetime of the options it refers to.
int RunScan(const ScanOptions& options, const SensorCatalogue&) {
  Scanner scanner(options);
  return scanner.Run();
}
