// zv3 log: the command line, the help, and the start: the connection of a
// log of one transmitter as today's window tool makes it, or for a log of
// several the port and, with --all, a scan of the line for its units.
#include "cli/log_command.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/config_file.h"
#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/log_link.h"
#include "cli/scan_command.h"
#include "cli/scan_plan.h"
#include "cli/scan_try.h"
#include "cmdline/number_value.h"
#include "cmdline/option_values.h"
#include "cmdline/transmitter_values.h"
#include "log/log_outputs.h"
#include "log/log_session.h"
#include "platform/console.h"
#include "platform/stop_request.h"
#include "readings/failure_text.h"
#include "readings/log_line.h"
#include "readings/reading_fields.h"
#include "readings/value_text.h"
#include "texts/list_text.h"
#include "texts/ui_texts.h"

namespace {

// The count is stored in a uint32_t, so this is the largest value it can hold.
constexpr uint64_t kMaxLogCount = UINT32_MAX;
constexpr char kAddressOption[] = "address";

// --csv and --jsonl, of which one may be given.
cmdline::Rule<LogOptions> FormatRule(const char* name, LogFormat format, std::string help) {
  // Both rules write the same field. kText has no option of its own: it is the field's default and
  // so means that neither format has been chosen.
  return cmdline::Exclusive(name, &LogOptions::format, format, LogFormat::kText,
                            "one format only: --csv or --jsonl", std::move(help));
}

// "time,resistance_ohm,...".
std::string CommaList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ",") + name;
  return list;
}

// The columns of the record's fields, as the header names them.
std::string CsvHelp() {
  return WrapListText("a header line, then " + CommaList(LineColumns(false)) +
                          " (on a log of several units " + CommaList(UnitColumns()) +
                          " after the time): numbers only, and for a value without one an "
                          "empty cell and its flag: missed, offline, fault (all bits set) or nan",
                      kOptionHelpWidth);
}

// --address takes a list here; one address is a log of one, as anywhere.
cmdline::Rule<LogOptions> AddressListRule() {
  return {kAddressOption, "LIST",
          "a slave address " + RangeText(kMinSlaveAddress, kMaxSlaveAddress) + " (default " +
              std::to_string(kDefaultCommSettings.address) +
              "), or a list of\n"
              "addresses and ranges such as 1,3,10-12: a log of\n"
              "several units on the line",
          [](const std::string& text, LogOptions& options, std::string& why) {
            // On failure the rule stops before front(), which needs a list with at least one
            // address.
            if (!AddressListValue(text, options.addresses, why)) return false;
            // Code that deals with one transmitter reads `link.comm.address` and not the list, so
            // the first address is stored there as well.
            options.link.comm.address = options.addresses.front();
            return true;
          }};
}

// "1, 2, 3 and 5".
std::string AddressesText(const std::vector<uint8_t>& addresses) {
  std::vector<std::string> texts;
  for (uint8_t address : addresses)
    texts.push_back(std::to_string(address));
  return ListText(texts, " and ");
}

// --all: every ZV3 at the link's rate and parity, with the scan's tries.
// False when a stop was asked for.
bool FindUnits(Transmitter& transmitter, const LinkOptions& link, std::vector<uint8_t>& found) {
  const LineSetting setting = {link.comm.baudIndex, link.comm.parityIndex};
  const uint32_t rate = BaudRateTable[setting.baudIndex];
  const uint32_t allowanceMs = IsNetworkLine(link.line.kind) ? link.netTimeoutMs : 0;
  // A gateway sets its line's rate and parity itself.
  const std::string where = link.line.kind == LineKind::kModbusTcp
                                ? ", unit ids "
                                : " at " + LineSettingText(setting) + ", addresses ";
  PrintErr("Scanning " + link.port + where + RangeText(kMinSlaveAddress, kMaxSlaveAddress) +
           "; about " +
           DurationText(uint64_t(kScanAddressCount) *
                        SilentTryMs(rate, kDefaultScanWaitMs, allowanceMs)) +
           " if none answers.\n");
  // A try that is not answered is not asked again (a stray's sender would
  // be lost to a retry): an answer is confirmed at the full time-outs.
  transmitter.SetRetries(0, {});
  ScanTry tries(transmitter, kDefaultScanWaitMs);
  for (unsigned address = kMinSlaveAddress; address <= kMaxSlaveAddress; ++address) {
    if (StopRequested()) return false;
    for (uint8_t zv3 : tries.Try(setting, uint8_t(address)))
      found.push_back(zv3);
  }
  // An answer that an adapter held back is confirmed after a later
  // address: the log takes its units in address order.
  std::sort(found.begin(), found.end());
  ConfigureLink(transmitter, link);
  return true;
}

// The rounds of the log, once its units are known, told by the exit status.
int RunSession(const LogOptions& options, const SensorCatalogue& catalogue, LogOutputs& outputs,
               Transmitter& transmitter, const std::vector<uint8_t>& addresses, bool identified) {
  const LogSessionOptions session = {
      options.link.port, options.link.comm, options.intervalMs, options.count, IsBusLog(options),
      IsNetworkLine(options.link.line.kind),
      // A serial port stays open: its converter may take its power from it.
      options.netClose && IsNetworkLine(options.link.line.kind)};
  OptionsLogLink link(transmitter, options.link, catalogue);
  switch (RunLogSession(session, link, outputs, transmitter, addresses, identified, PrintError)) {
    case LogResult::kLogged: return kExitOk;
    case LogResult::kReadingsLost: return kExitReadingsLost;
    case LogResult::kNothingLogged: break;
    case LogResult::kNoZv3: return ExitStatusOf(ConnectOutcome::kNotZv3);
  }
  return kExitFailure;
}

int RunBusLog(const LogOptions& options, const SensorCatalogue& catalogue, LogOutputs& outputs) {
  Transmitter transmitter;
  if (!OpenLink(transmitter, options.link)) {
    PrintError(OpenError(options.link, transmitter.PortState()));
    return kExitNoConnection;
  }
  if (!ConfigureLink(transmitter, options.link)) {
    PrintError(OpenError(options.link, transmitter.PortState()));
    return kExitNoConnection;
  }
  CatchStopRequests();
  std::vector<uint8_t> addresses = options.addresses;
  if (options.all) {
    if (!FindUnits(transmitter, options.link, addresses)) return kExitStopped;
    const LineSetting setting = {options.link.comm.baudIndex, options.link.comm.parityIndex};
    const bool gateway = options.link.line.kind == LineKind::kModbusTcp;
    if (addresses.empty()) {
      PrintError("no ZV3 answered on " + options.link.port +
                 (gateway ? " at any unit id" : " at " + LineSettingText(setting)));
      return kExitFailure;
    }
    PrintErr("Found " + CountText(addresses.size(), "ZV3", "ZV3s") +
             (gateway ? std::string(": ") + (addresses.size() == 1 ? "unit " : "units ")
                      : " at " + LineSettingText(setting) + ": " +
                            (addresses.size() == 1 ? "address " : "addresses ")) +
             AddressesText(addresses) + ".\n");
  }
  return RunSession(options, catalogue, outputs, transmitter, addresses, false);
}

}  // namespace

bool CheckLogOptions(const LogOptions& options, std::string& error) {
  if (options.all && !options.addresses.empty()) {
    error = "--all finds the addresses itself: give no --address with it";
    return false;
  }
  return CheckLogOutputs(options.outputs, options.link.port, error);
}

// One address is no bus log, so its lines keep the short form. With --all it is one even if the
// scan finds a single unit, since the files get their layout before the scan.
bool IsBusLog(const LogOptions& options) { return options.all || options.addresses.size() > 1; }

cmdline::Rules<LogOptions> LogRules(const SensorCatalogue&) {
  cmdline::Rules<LogOptions> rules = LinkRulesOf<LogOptions>();
  for (cmdline::RuleBase& rule : rules) {
    if (rule.name == kAddressOption) rule = AddressListRule();
  }
  rules.push_back(cmdline::Switch("all", &LogOptions::all,
                                  "scan the line at its rate and parity (addresses " +
                                      RangeText(kMinSlaveAddress, kMaxSlaveAddress) +
                                      ")\nand log every ZV3 found"));
  rules.push_back(cmdline::Valued("interval", "S", &LogOptions::intervalMs, IntervalValue,
                                  "seconds between readings, " + IntervalText(kMinLogIntervalMs) +
                                      "-" + std::to_string(kMaxLogIntervalSeconds) + " (default " +
                                      IntervalText(kDefaultLogIntervalMs) +
                                      ");\n0: as fast as the line allows"));
  rules.push_back(cmdline::Valued("count", "N", &LogOptions::count,
                                  WholeIn<uint32_t, 1, kMaxLogCount>,
                                  "stop after N readings (of each unit; default: until\n"
                                  "Ctrl-C)"));
  rules.push_back(cmdline::Switch("net-close", &LogOptions::netClose,
                                  "on a line behind the network: close the connection\n"
                                  "after each round and connect again for the next, for\n"
                                  "a server or gateway that needs that (a serial port\n"
                                  "stays open)"));
  rules.push_back(FormatRule("csv", LogFormat::kCsv, CsvHelp()));
  rules.push_back(FormatRule("jsonl", LogFormat::kJsonLines,
                             "one JSON object a reading, with the fields of --csv"));
  rules.push_back(ConfigRule(&LogOptions::configFile));
  cmdline::Append(rules, cmdline::Within(&LogOptions::outputs, LogOutputRules()));
  return rules;
}

std::string LogHelp(const SensorCatalogue& catalogue) {
  return CommandUsage("log", cmdline::OneOf(LogRules(catalogue).All(), {"address", "all"})) +
         "Connects as the window tool does, then reads the measurement at every\n"
         "interval and prints one line a reading: the time (ISO 8601, local time with\n"
         "its offset from UTC), the resistance in ohms and the temperature in °C with\n"
         "two decimals, or \"" +
         std::string(ui::kResistanceFault) + "\" and \"" + ui::kTemperatureFault +
         "\" with their fault flags. A\n"
         "reading without an answer is a \"missed\" line. A transmitter that is silent\n"
         "or answers wrongly at first is waited for; a port whose device goes away is\n"
         "opened again once it is back, and a connection to a line behind the network\n"
         "that drops is made again, tried once a second (each told once; a gateway's\n"
         "exception 11 is no answer). Ends after N readings or at Ctrl-C, with exit\n"
         "status " +
         std::to_string(kExitOk) + " when a reading succeeded, else " +
         std::to_string(kExitFailure) + "; " + std::to_string(kExitReadingsLost) +
         " when its output did\n"
         "not take all its readings (a file or a pipe that stalls: they wait in memory\n"
         "meanwhile). It says once when a reading cannot fit the interval at the rate.\n"
         "\n"
         "Several units on one line (--address 1,3,10-12, or --all) are read once an\n"
         "interval each, in address order, and every line names its unit by address\n"
         "and serial number after the time. A unit that misses two readings in a row\n"
         "is offline: it is asked once a back-off period only (2 intervals at first,\n"
         "doubled after each miss, at most 60 s or one interval, whichever is longer),\n"
         "and its readings meanwhile are missed with the flag offline; the others\n"
         "keep their schedule. When a unit comes back, or the port does, its identity\n"
         "and serial number are read again: a new serial number is told as a\n"
         "replacement, a device that is not a ZV3 is dropped. At the end a table of\n"
         "each unit's health goes to standard error.\n"
         "\n"
         "A service's options may stand in a file, read with --config FILE:\n"
         "  # zv3 log --config line1.conf\n"
         "  port = /dev/ttyUSB0\n"
         "  all = true\n"
         "  interval = 1\n"
         "  mqtt = mqtt://broker/plant/line1\n"
         "A bad line is told as FILE:LINE: and the option's sentence, exit status 2.\n"
         "\n" +
         OptionsHelp(LogRules(catalogue)) + "\n" + ExitHelp();
}

int RunLog(const LogOptions& options, const SensorCatalogue& catalogue) {
  // The outputs start before the line hears anything: a file that cannot
  // be written, or a broker that refuses the gateway, ends the log first.
  LogOutputs outputs;
  const LogOutputSetup setup = {options.outputs,
                                options.link.port,
                                {options.format, IsBusLog(options)},
                                PrintError,
                                std::chrono::system_clock::now()};
  switch (StartLogOutputs(setup, outputs)) {
    case LogStartFault::kNone: break;
    case LogStartFault::kUnusable: return kExitUsage;
    case LogStartFault::kRefused: return kExitNoConnection;
  }
  if (IsBusLog(options)) return RunBusLog(options, catalogue, outputs);
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  const bool identified = connection.outcome == ConnectOutcome::kConnected;
  // A transmitter that is silent or answers wrongly is waited for, as it
  // may be starting up or the line may be disturbed; a port that cannot be
  // used, or a device that is not a ZV3, ends the log.
  if (!identified && connection.outcome != ConnectOutcome::kNoAnswer) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  if (!identified) {
    const std::string where = options.link.port + " at " + WhereOn(options.link, options.link.comm);
    const std::string why = RequestFailureText(connection.failure, options.link.line.kind);
    // Silence is told as silence, and a gateway's word for it as it says it.
    const std::string told = !IsSilence(connection) ? "no valid answer yet on " + where + ": " + why
                             : connection.failure.kind == RequestFailure::kNoAnswer
                                 ? "no answer yet on " + where
                                 : "no answer yet on " + where + ": " + why;
    PrintError(told + "; logging missed readings until the transmitter answers");
  }
  CatchStopRequests();
  return RunSession(options, catalogue, outputs, transmitter, {options.link.comm.address},
                    identified);
}
