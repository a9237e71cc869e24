// zv3 set: the window tool's change handlers, one per setting, in the
// order of the settings table: the input, as the window lists it, then
// address, rate and parity, then the restart. The communication settings
// take effect at a restart, and the wiring change restarts the
// transmitter, so they come after it; the transmitter goes on answering
// at the settings it was reached at until --restart.
//
// A failure ends the run at once. When something had been written before
// it, the transmitter holds a mix of old and new settings: the run says
// what it wrote, what it did not, and what the transmitter now holds.
//
// A stop (Ctrl-C) never leaves a setting half-written: the changes go out
// in groups that are finished and read back once begun, and the run stops
// before the next group, with the same account.
#include "cli/set_command.h"

#include <string>
#include <vector>

#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/firmware_option.h"
#include "cli/help_text.h"
#include "cli/profile.h"
#include "cli/request_text.h"
#include "cli/scan_plan.h"
#include "cli/scan_try.h"
#include "cli/set_check.h"
#include "cmdline/option_values.h"
#include "platform/console.h"
#include "platform/stop_request.h"
#include "readings/failure_text.h"
#include "readings/value_text.h"
#include "runtime/time_units.h"
#include "texts/list_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Rule = cmdline::Rule<SetOptions>;

// What the usage line shows for the settings' options.
constexpr char kChangeGroup[] = "CHANGE";
constexpr char kMatchGroup[] = "CURVE";

// The option of a setting, which stores its value into the setting's change.
Rule SettingRule(const SetSetting& setting, const SensorCatalogue& catalogue) {
  return {setting.option, setting.valueName, setting.help(catalogue),
          [&setting, &catalogue](const std::string& text, SetOptions& options, std::string& why) {
            uint16_t value;
            if (!setting.read(text, catalogue, value, why)) return false;
            options.changes[PositionOf(setting)] = value;
            return true;
          }};
}

std::string Where(const CommSettings& comm) {
  return CommText(comm.baudIndex, comm.parityIndex, comm.address);
}

std::string OptionsFor(const CommSettings& comm) {
  return CommOptionsText(comm.baudIndex, comm.parityIndex, comm.address);
}

// One change: what it writes, and the requests that write it.
struct Step {
  std::string change;  // "filter 5 s"
  const SetSetting* setting;
  uint16_t value;
};

// Changes written whole once begun: each input setting by itself (the
// sensor's range, table and code after their unlock; the wiring with its
// restart), and the communication settings together with the restart that
// puts them into effect. The steps [begin, end) of the run's list.
struct Group {
  size_t begin, end;
  bool restart;  // --restart ends it
};

class SetRun {
 public:
  SetRun(const SetOptions& options, const SensorCatalogue& catalogue)
      : options(options),
        catalogue(catalogue),
        context{transmitter, catalogue,
                [this](const char* restart, std::string& error) {
                  return AnswersAfter(restart, error);
                },
                options.link.line.kind, options.matched ? &options.matched->setting : nullptr},
        current(options.link.comm) {}

  int Run();

 private:
  std::vector<Step> Steps() const;
  std::vector<Group> Groups(const std::vector<Step>& steps) const;
  // What a second stop during `group` is told.
  std::string Notice(const std::vector<Step>& steps, const Group& group) const;
  // Stopped before steps[next]: what was written, read back, and what not.
  int Stopped(const std::vector<Step>& steps, size_t next);
  bool Write(const Step& step, StepFailure& failure) {
    return step.setting->write(context, step.value, step.setting->label, failure);
  }
  // Reaches the transmitter again at the settings a restart leaves it at;
  // false with `error`.
  bool AnswersAfter(const char* restart, std::string& error);
  bool Verify(ReadBackValues& values);
  bool RestartLast(const ReadBackValues& values);
  // After a failure that left part of the changes written.
  // Whether `values` hold what `written` changed: each value that does not
  // is told, else "Read back as written: ...".
  bool ReadBackAsWritten(const SetOptions& written, const ReadBackValues& values);
  void TellWhatIsHeld(const std::vector<std::string>& notWritten, const ReadBackValues& held);
  int DryRun();

  const SetOptions& options;
  const SensorCatalogue& catalogue;
  Transmitter transmitter;
  StepContext context;
  CommSettings current;  // what the transmitter answers at now
  // Its communication registers, which a restart puts into effect.
  std::optional<CommRegisters> pending;
};

// Whether the transmitter at `next` speaks another rate or parity than at
// `now`, which the line of `link` cannot be set to by zv3.
bool LineCannotFollow(const LinkOptions& link, const CommSettings& now, const CommSettings& next) {
  return (next.baudIndex != now.baudIndex || next.parityIndex != now.parityIndex) &&
         !SetsLineSettings(link.line.kind);
}

// "38400 bit/s, Odd parity, which zv3 cannot set on the serial port of the
// server at tcp://...: set it to 38400 bit/s, Odd parity by hand".
std::string ByHandText(const LinkOptions& link, const CommSettings& next) {
  const std::string setting = LineSettingText({next.baudIndex, next.parityIndex});
  return setting + ", which zv3 cannot set on " + LineSettingsHolder(link) + ": set it to " +
         setting + " by hand";
}

bool SetRun::AnswersAfter(const char* restart, std::string& error) {
  const CommSettings next = CommAfterRestart(pending, current);
  // Where zv3 cannot follow the transmitter to its new rate and parity, it
  // does not look for it there: the line has to be set by hand first.
  if (!options.dryRun && LineCannotFollow(options.link, current, next)) {
    error = "after " + std::string(restart) + " the transmitter speaks " +
            ByHandText(options.link, next) + ", then reach the transmitter with " +
            OptionsFor(next) + "; nothing was read back after " + restart;
    return false;
  }
  if (options.dryRun) {
    // As the run would ask after a restart, once for all its tries.
    PrintOut(std::string("After ") + restart + ", at " + Where(next) + ":\n");
    ConfigureLink(transmitter, options.link, next);
    transmitter.ReadIdentity();
    current = next;
    return true;
  }
  const Connection connection = AwaitAnswer(transmitter, options.link, next);
  if (connection.outcome == ConnectOutcome::kNotZv3) {
    error = std::string("after ") + restart + " the device at " + Where(next) + " reports \"" +
            connection.identity + "\", not ZV3";
    return false;
  }
  if (connection.failure.kind == RequestFailure::kNotSetUp) {
    error = "after " + std::string(restart) + " " + PortErrorText(transmitter.PortState()) + " (" +
            Where(next) + ")";
    return false;
  }
  if (connection.outcome != ConnectOutcome::kConnected) {
    error = "no answer within " + std::to_string(kRestartAnswerBudgetMs / kMsPerSecond) +
            " s after " + restart + ", at " + Where(next) + " (zv3 scan finds a transmitter)";
    return false;
  }
  current = next;
  return true;
}

std::vector<Step> SetRun::Steps() const {
  std::vector<Step> steps;
  for (const SetSetting& setting : SetSettings()) {
    if (const std::optional<uint16_t> value = options.ChangeOf(setting)) {
      steps.push_back({ChangeText(setting, *value, catalogue), &setting, *value});
    }
  }
  return steps;
}

std::vector<Group> SetRun::Groups(const std::vector<Step>& steps) const {
  std::vector<Group> groups;
  size_t comm = steps.size();
  for (size_t i = 0; i < steps.size(); ++i) {
    // The table lists the communication settings last.
    if (steps[i].setting->IsComm()) {
      comm = i;
      break;
    }
    groups.push_back({i, i + 1, false});
  }
  if (comm < steps.size() || options.restart)
    groups.push_back({comm, steps.size(), options.restart});
  return groups;
}

std::string SetRun::Notice(const std::vector<Step>& steps, const Group& group) const {
  const uint32_t rate = BaudRateTable[current.baudIndex];
  int64_t us = LineTimeUs(ReadBackRequests(), rate);
  bool restarts = group.restart;
  std::vector<std::string> names;
  for (size_t i = group.begin; i < group.end; ++i) {
    const SetSetting& setting = *steps[i].setting;
    us += LineTimeUs(setting.requests(), rate);
    restarts = restarts || setting.restarts;
    names.push_back(setting.label);
  }
  if (restarts)
    us += LineTimeUs(SingleWriteRequests(), rate) + LineTimeUs(IdentityRequests(), rate);
  std::string what =
      names.empty() ? "the restart"
                    : "the " + ListText(names, " and ") + " change" + (names.size() > 1 ? "s" : "");
  if (group.restart && !names.empty()) what += " and the restart";
  return "zv3: finishing " + what +
         " before stopping, so that no setting is left half-written: " + LineTimeText(us, rate) +
         (restarts ? ", and up to " + DurationText(kRestartAnswerBudgetMs) +
                         " more while the transmitter restarts"
                   : "") +
         "\n";
}

int SetRun::Stopped(const std::vector<Step>& steps, size_t next) {
  std::vector<std::string> notWritten;
  for (size_t i = next; i < steps.size(); ++i)
    notWritten.push_back(steps[i].change);
  if (next == 0) {
    PrintError("stopped by " + StopCause() + " before any change was sent");
    if (!notWritten.empty()) PrintOut("Not written: " + ListText(notWritten) + ".\n");
    return kExitStopped;
  }
  PrintError("stopped by " + StopCause() + " after the " + steps[next - 1].setting->label +
             " change; no later change was sent");
  // What was written must read back as written, as at the end of a run.
  SetOptions written = options;
  for (size_t i = next; i < steps.size(); ++i)
    written.changes[PositionOf(*steps[i].setting)].reset();
  const ReadBackValues held = ReadBack(transmitter, catalogue);
  ReadBackAsWritten(written, held);
  TellWhatIsHeld(notWritten, held);
  return kExitPartlyWritten;
}

bool SetRun::ReadBackAsWritten(const SetOptions& written, const ReadBackValues& values) {
  const std::vector<std::string> problems = ReadBackProblems(written, values, catalogue);
  for (const std::string& problem : problems)
    PrintError(problem);
  if (!problems.empty()) return false;
  const std::string list = ListText(ChangeTexts(written, catalogue));
  if (!list.empty()) PrintOut("Read back as written: " + list + ".\n");
  return true;
}

bool SetRun::Verify(ReadBackValues& values) {
  values = ReadBack(transmitter, catalogue);
  return options.dryRun || ReadBackAsWritten(options, values);
}

bool SetRun::RestartLast(const ReadBackValues& values) {
  if (!options.restart) {
    if (options.ChangesComm() && !options.dryRun) {
      PrintOut(
          "The new communication settings take effect at the next restart (--restart); until "
          "then the transmitter answers at " +
          Where(current) + ".\n");
      const CommSettings next = CommAfterRestart(values.comm, current);
      if (LineCannotFollow(options.link, current, next))
        PrintOut("From then on it speaks " + ByHandText(options.link, next) + ".\n");
    }
    return true;
  }
  // Not confirmed by a transmitter that restarts at once: that is no refusal.
  transmitter.Restart();
  // The dry run's read-back holds nothing: the settings written count.
  pending = options.dryRun ? CommWritten(options, current) : values.comm;
  std::string error;
  if (!AnswersAfter("the restart", error)) {
    PrintError(error);
    return false;
  }
  if (!options.dryRun) {
    PrintOut("Restarted; the transmitter answers at " + Where(current) + " (" +
             OptionsFor(current) + ").\n");
  }
  return true;
}

void SetRun::TellWhatIsHeld(const std::vector<std::string>& notWritten,
                            const ReadBackValues& held) {
  PrintOut("Not written: " + ListText(notWritten) + ".\n");
  PrintOut("The transmitter now holds: " + HeldText(held, current, catalogue) + ".\n");
}

int SetRun::DryRun() {
  // Every request as it would go out, answered as if by registers all 0.
  transmitter.SetDryRun(
      [](const uint8_t* frame, uint16_t size) { PrintOut(RequestLine(frame, size) + "\n"); });
  ConfigureLink(transmitter, options.link);
  transmitter.ReadIdentity();
  // The run's read of the communication registers, shown; its zeros are no
  // settings, so the dry run goes on from the ones it was reached at.
  CommRegisters shown;
  transmitter.ReadCommSettings(shown.address, shown.baudIndex, shown.parityIndex);
  pending = CommRegisters{current.address, current.baudIndex, current.parityIndex};
  for (const Step& step : Steps()) {
    StepFailure ignored;
    Write(step, ignored);
  }
  ReadBackValues values;
  Verify(values);
  RestartLast(values);
  PrintErr("Dry run: nothing was sent.\n");
  return kExitOk;
}

int SetRun::Run() {
  if (options.dryRun) return DryRun();
  CatchStopRequests();
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  CommRegisters comm;
  if (transmitter.ReadCommSettings(comm.address, comm.baudIndex, comm.parityIndex)) pending = comm;

  const std::vector<Step> steps = Steps();
  const std::vector<Group> groups = Groups(steps);
  std::optional<HeldGroup> held;
  for (const Group& group : groups) {
    if (StopRequested()) return Stopped(steps, group.begin);
    held.emplace(Notice(steps, group));  // the group before it ends first
    for (size_t i = group.begin; i < group.end; ++i) {
      StepFailure failure;
      if (Write(steps[i], failure)) {
        PrintOut("Wrote " + steps[i].change + ".\n");
        continue;
      }
      PrintError(failure.error + "; no later change was sent");
      if (i == 0 && !failure.mayHaveWritten) return kExitFailure;
      std::vector<std::string> notWritten;
      for (size_t j = i; j < steps.size(); ++j)
        notWritten.push_back(steps[j].change +
                             (j == i && failure.mayHaveWritten ? " (in part, at most)" : ""));
      TellWhatIsHeld(notWritten, ReadBack(transmitter, catalogue));
      return kExitPartlyWritten;
    }
    if (&group != &groups.back() && StopRequested()) return Stopped(steps, group.end);
  }
  // Still the last group's: its read-back and the restart.
  ReadBackValues values;
  if (!Verify(values) || !RestartLast(values)) return kExitFailure;
  return kExitOk;
}

}  // namespace

cmdline::Rules<SetOptions> SetRules(const SensorCatalogue& catalogue) {
  cmdline::Rules<SetOptions> rules = LinkRulesOf<SetOptions>();
  const size_t first = rules.size();
  for (const SetSetting& setting : SetSettings()) {
    rules.push_back(SettingRule(setting, catalogue));
    rules.back().usage = {cmdline::UsageGroup::kNamed, kChangeGroup};
  }
  rules[first].heading = "\nChanges, written in this order:\n";
  const size_t match = rules.size();
  cmdline::Append(rules, cmdline::Within(&SetOptions::match, MatchRules()));
  for (size_t i = match; i < rules.size(); ++i)
    rules[i].usage = {cmdline::UsageGroup::kNamed, kMatchGroup};
  rules.push_back(cmdline::Switch("restart", &SetOptions::restart,
                                  "restart it last, then find it at the settings it holds"));
  rules.back().heading = "\nHow set goes about it:\n";
  rules.push_back(cmdline::Valued("from", "FILE", &SetOptions::profile, FileNameValue,
                                  "a profile (the JSON of zv3 info): its wiring, sensor and\n"
                                  "filter, for what the options above leave out"));
  rules.push_back(cmdline::Switch("with-comm", &SetOptions::withComm,
                                  "the profile's address, baud rate and parity too"));
  rules.push_back(cmdline::Switch("dry-run", &SetOptions::dryRun,
                                  "print every request it would send, in hexadecimal with\n"
                                  "its meaning, and send nothing (not even the identity\n"
                                  "request); reads are taken as answered with zeros"));
  return rules;
}

bool CheckSet(const SetOptions& options, std::string& error) {
  if (options.ChangeOf(SensorRow()) == kMatchedSensor) {
    if (!CheckMatch(options.match, error)) return false;
  } else if (options.match.Given()) {
    error =
        "--r0, --cvd-a, --cvd-b, --cvd-c, --alpha, --delta, --beta, --sensor-points and "
        "--range give a matched sensor's curve: give --sensor cvd";
    return false;
  }
  if (options.withComm && options.profile.empty()) {
    error = "--with-comm takes the communication settings of a profile: give --from";
    return false;
  }
  if (!options.ChangesAnything() && options.profile.empty()) {
    std::vector<std::string> comm;
    error = "nothing to set: give ";
    for (const SetSetting& setting : SetSettings()) {
      error += std::string("--") + setting.option + ", ";
      if (setting.IsComm()) comm.push_back(std::string("--") + setting.option);
    }
    error += "--restart or --from";
    // --address 9 reads as a change, but says where the transmitter is.
    if (options.link.commGiven) {
      error +=
          " (--baud, --parity and --address say where the transmitter answers now; its "
          "new ones are " +
          ListText(comm, " and ") + ")";
    }
    return false;
  }
  return true;
}

std::string SetHelp(const SensorCatalogue& catalogue) {
  return CommandUsage("set", SetRules(catalogue)) +
         "Connects as the window tool does, writes each change with the window tool's\n"
         "requests, then reads everything back and checks what it wrote. Every\n"
         "argument is checked before anything is sent.\n"
         "\n" +
         OptionsHelp(SetRules(catalogue)) +
         "\n"
         "The communication settings take effect at the transmitter's next restart, so\n"
         "they are written after the input (whose wiring change restarts it). Without\n"
         "--restart the transmitter goes on answering at the old ones until then.\n"
         "The first request that fails ends the command, naming it and why; no later\n"
         "change is sent. When changes were written before it, zv3 prints what it did\n"
         "not write and what the transmitter now holds, with exit status " +
         std::to_string(kExitPartlyWritten) +
         ".\n"
         "Ctrl-C never leaves a setting half-written: the wiring with its restart,\n"
         "the sensor's unlock, range, table and code, the filter, and the\n"
         "communication settings with --restart are each finished and read back\n"
         "once begun; set then stops and tells the same (exit status " +
         std::to_string(kExitPartlyWritten) + ", or " + std::to_string(kExitStopped) +
         "\n"
         "before anything was written).\n"
         "Through rfc2217:// the server's serial port follows a new rate and parity,\n"
         "as a COM port does. A raw tcp:// server's serial port and a modbus-tcp://\n"
         "gateway's line keep theirs, which zv3 cannot change: set writes the change\n"
         "and reads it back, then says to set them by hand; with --restart it does not\n"
         "look for the transmitter where it cannot be, says what to set and how to\n"
         "reach it, and ends with exit status " +
         std::to_string(kExitFailure) +
         ". A new address is followed on every line.\n"
         "\n"
         "A matched sensor (--sensor cvd): a calibrated sensor's certificate gives its\n"
         "own curve, R(T) = R0 (1 + A T + B T^2), and below 0 °C + R0 C (T - 100) T^3. set\n"
         "makes the transmitter's table of it over the range: polynomials of degree 1 to\n"
         "9 in R, each fitted near to minimax and rounded to singles, and of them the\n"
         "one with the least error as the transmitter computes it (in single precision,\n"
         "over 4001 resistances, against the curve's exact inverse). It prints the\n"
         "curve, the table's degree, its largest error and where, and the registers;\n"
         "then it writes as for a catalogue type: unlock, the range as the resistances\n"
         "at its ends, the table, and the code of the nearest family (Pt 100 or Pt 1000\n"
         "by R0), and reads them back bit for bit. A curve outside a platinum sensor's\n"
         "(R0 10-10000 ohm, A 3.0e-3 to 4.5e-3, |B| up to 1e-5, |C| up to 1e-10), one\n"
         "that does not rise over the range, a range outside the family's, or a table\n"
         "off by more than 0.05 °C is refused with exit status " +
         std::to_string(kExitUsage) +
         " before anything is\n"
         "sent. zv3 info tells a custom table by the curve fitted back from it, and its\n"
         "JSON (matched_curve) restores it with --from. For example, a certificate's\n"
         "R0 = 100.021 ohm, A = 3.9081e-3, B = -5.780e-7 for -50 to 200 °C:\n"
         "  zv3 set --port COM5 --sensor cvd --r0 100.021 --cvd-a 3.9081e-3 \\\n"
         "          --cvd-b -5.780e-7 --range -50..200\n"
         "\n" +
         ExitHelp();
}

int RunSet(const SetOptions& options, const SensorCatalogue& catalogue) {
  SetOptions filled = options;
  std::string error;
  if (!options.profile.empty() && !LoadProfile(catalogue, filled, error)) {
    PrintError(error);
    return kExitUsage;
  }
  // A matched sensor's table is made, and checked, before anything is sent.
  if (filled.ChangeOf(SensorRow()) == kMatchedSensor) {
    MatchedSensor matched;
    if (!MakeMatch(filled.match, catalogue, matched, filled.pointsFit, error)) {
      PrintError(error);
      return kExitUsage;
    }
    filled.matched = matched;
    PrintOut(MatchReport(matched, filled.pointsFit));
  }
  SetRun run(filled, catalogue);
  return run.Run();
}
