#include "cli/help_text.h"

#include "cli/exit_codes.h"
#include "cli/firmware_option.h"
#include "cli/option_values.h"
#include "cli/scan_plan.h"
#include "config/ui_texts.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"

namespace {

std::string Rates() {
  std::string rates;
  for (uint32_t rate : BaudRateTable)
    rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
  return rates;
}

std::string AddressRange() {
  return std::to_string(kMinSlaveAddress) + "-" + std::to_string(kMaxSlaveAddress);
}

std::string LinkHelp() {
  return "How the transmitter is reached (the window tool's defaults):\n"
         "  --port P            the serial port: COM5 on Windows; /dev/ttyUSB0, ttyUSB0\n"
         "                      or the path of a link to a terminal on Linux\n"
         "  --baud B            " +
         Rates() + "\n                      (default " +
         std::to_string(BaudRateTable[kDefaultCommSettings.baudIndex]) +
         ")\n"
         "  --parity P          none, odd, even or mark (default " +
         ParityOptionName(kDefaultCommSettings.parityIndex) +
         ")\n"
         "  --address A         slave address " +
         AddressRange() + " (default " + std::to_string(kDefaultCommSettings.address) + ")\n";
}

std::string ExitHelp() {
  return "Exit status: " + std::to_string(kExitOk) + " done; " + std::to_string(kExitFailure) +
         " the transmitter did not answer, is not a ZV3,\n"
         "refused a request or did not read back as written; " +
         std::to_string(kExitUsage) +
         " a bad command line\n"
         "or firmware file (nothing sent); " +
         std::to_string(kExitNoPort) + " the port cannot be opened.\n";
}

std::string ProgramHelp() {
  return "usage: zv3 COMMAND [OPTION]...\n"
         "Sets up and reads a ZV3 temperature transmitter on a serial line, as the\n"
         "window tool does, from the command line.\n"
         "\n"
         "Commands:\n"
         "  info    identity, firmware, serial number, settings and one measurement\n"
         "  set     change the wiring, sensor type, filter or communication settings\n"
         "  log     one measurement a line, until a count or Ctrl-C\n"
         "  scan    find a ZV3 whose rate, parity or address is unknown\n"
         "\n"
         "zv3 COMMAND --help tells more; zv3 --version tells the version.\n"
         "\n"
         "Option of every command:\n" +
         FirmwareOptionHelp() + "\n" + ExitHelp();
}

std::string InfoHelp() {
  return "usage: zv3 info --port P [--baud B] [--parity P] [--address A] [--json]\n"
         "Connects as the window tool does (the device must report itself as ZV3) and\n"
         "prints its identity, firmware version, serial number, communication settings,\n"
         "wiring, sensor type (\"unknown table\" when its code and table match none),\n"
         "filter and one measurement, in the window tool's texts: \"" +
         std::string(ui::kResistanceFault) + "\" for a\nsensor fault, \"" + ui::kTemperatureFault +
         "\" for an invalid temperature. A value whose read\n"
         "failed shows \"not read\" and makes the exit status 1. Nothing is written.\n"
         "\n" +
         LinkHelp() +
         "  --json              a JSON object instead (ASCII, other characters as \\u\n"
         "                      escapes); null for a value not read or out of range\n"
         "\n" +
         ExitHelp();
}

std::string SetHelp(const SensorCatalogue& catalogue) {
  std::string sensors;
  catalogue.ForEach([&](const SensorType& type) {
    sensors += "                        \"" + std::string(type.Name()) + "\"\n";
  });
  return "usage: zv3 set --port P [--baud B] [--parity P] [--address A] [CHANGE]...\n"
         "Connects as the window tool does, writes each change with the window tool's\n"
         "requests, then reads everything back and checks what it wrote. Every\n"
         "argument is checked before anything is sent.\n"
         "\n" +
         LinkHelp() +
         "\n"
         "Changes, written in this order:\n"
         "  --wiring 2|3|4      two-, three- or four-wire: unlock, write, restart; zv3\n"
         "                      waits until the transmitter answers again\n"
         "  --sensor NAME       unlock, resistance range, coefficient table, sensor code;\n"
         "                      NAME is one of\n" +
         sensors + "  --filter S          input filter 0-" +
         std::to_string(zv3::kMaxFilterSeconds) +
         " s\n"
         "  --new-address A     the transmitter's own address, " +
         AddressRange() +
         "\n"
         "  --new-baud B        its own rate\n"
         "  --new-parity P      its own parity\n"
         "  --restart           restart it last, then find it at the settings it holds\n" +
         FirmwareOptionHelp() +
         "\n"
         "The communication settings take effect at the transmitter's next restart, so\n"
         "they are written after the input (whose wiring change restarts it). Without\n"
         "--restart the transmitter goes on answering at the old ones until then.\n"
         "The first request the transmitter refuses ends the command with exit status\n"
         "1, naming it; no later change is sent.\n"
         "\n" +
         ExitHelp();
}

std::string LogHelp() {
  return "usage: zv3 log --port P [--baud B] [--parity P] [--address A]\n"
         "              [--interval S] [--count N] [--csv]\n"
         "Connects as the window tool does, then reads the measurement at every\n"
         "interval and prints one line a reading: the time (ISO 8601, local time with\n"
         "its offset from UTC), the resistance in ohms and the temperature in °C with\n"
         "two decimals, or \"" +
         std::string(ui::kResistanceFault) + "\" and \"" + ui::kTemperatureFault +
         "\" with their fault flags. A\n"
         "reading without an answer is a \"missed\" line. Ends after N readings or at\n"
         "Ctrl-C, with exit status 0.\n"
         "\n" +
         LinkHelp() +
         "  --interval S        seconds between readings, 0.1-86400 (default 1)\n"
         "  --count N           stop after N readings (default: until Ctrl-C)\n"
         "  --csv               a header line, then time,resistance_ohm,temperature_c,\n"
         "                      flags (\"resistance\", \"temperature\" or \"missed\")\n"
         "\n" +
         ExitHelp();
}

std::string ScanHelp() {
  const std::vector<LineSetting> order = ScanOrder();
  std::string rates;
  for (size_t i = 0; i < order.size(); i += kParityIndexCount)
    rates += (rates.empty() ? "" : ", ") + std::to_string(BaudRateTable[order[i].baudIndex]);
  return "usage: zv3 scan --port P [--baud B] [--parity P] [--wait MS]\n"
         "Finds a ZV3 whose address, rate or parity is unknown: it asks every address\n" +
         AddressRange() +
         " for its identity at each rate and parity, the likely ones first, and\n"
         "stops at the first ZV3, printing the options that reach it. The rates in\n"
         "order: " +
         rates +
         "; at each\n"
         "even, odd, none and mark parity. Before it starts it prints how long it can\n"
         "take; on a terminal it shows its progress. Ctrl-C stops it (exit status " +
         std::to_string(kExitStopped) +
         ").\n"
         "\n"
         "  --port P            the serial port\n"
         "  --baud B            try this rate only\n"
         "  --parity P          try this parity only (none, odd, even or mark)\n"
         "  --wait MS           how long an address may take to begin its answer after\n"
         "                      the request, 1-1000 ms (default " +
         std::to_string(kDefaultScanWaitMs) +
         "); raise it for a slow\n"
         "                      adapter or transmitter\n"
         "\n" +
         ExitHelp() + "No ZV3 found is exit status " + std::to_string(kExitFailure) + ".\n";
}

}  // namespace

std::string HelpText(Command command, const SensorCatalogue& catalogue) {
  switch (command) {
    case Command::kInfo: return InfoHelp();
    case Command::kSet: return SetHelp(catalogue);
    case Command::kLog: return LogHelp();
    case Command::kScan: return ScanHelp();
    case Command::kNone: break;
  }
  return ProgramHelp();
}
