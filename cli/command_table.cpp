// The commands of zv3, one row each: a new command is a row here and its
// own file. zv3 --help lists them in this order.
#include "cli/command.h"
#include "cli/info_command.h"
#include "cli/log_command.h"
#include "cli/plot_command.h"
#include "cli/read_command.h"
#include "cli/scan_command.h"
#include "cli/set_command.h"
#include "cli/write_command.h"

const std::vector<CommandRow>& Commands() {
  // name, summary, rules, positional arguments, check, help, run
  static const std::vector<CommandRow> commands = {
      Row<InfoOptions>({"info", "identity, firmware, serial number, settings and one measurement",
                        InfoRules, nullptr, nullptr, InfoHelp, RunInfo}),
      Row<SetOptions>({"set", "change the wiring, sensor type, filter or communication settings",
                       SetRules, nullptr, CheckSet, SetHelp, RunSet}),
      Row<LogOptions>({"log", "one measurement a line, until a count or Ctrl-C", LogRules, nullptr,
                       CheckLogOptions, LogHelp, RunLog}),
      Row<PlotOptions>({"plot", "draw logs as an SVG picture, with their gaps and faults",
                        PlotRules, PlotPositional, CheckPlot, PlotHelp, RunPlot}),
      Row<ScanOptions>({"scan", "find a ZV3 whose rate, parity or address is unknown, or every ZV3",
                        ScanRules, nullptr, nullptr, ScanHelp, RunScan}),
      Row<ReadOptions>({"read", "registers as they are", ReadRules, ReadPositional, CheckRead,
                        ReadHelp, RunRead}),
      Row<WriteOptions>({"write", "registers as they are", WriteRules, WritePositional, CheckWrite,
                         WriteHelp, RunWrite}),
  };
  return commands;
}

const CommandRow* FindCommand(const std::string& name) {
  for (const CommandRow& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}
