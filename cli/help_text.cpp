#include "cli/help_text.h"

#include "cli/exit_codes.h"
#include "cli/firmware_option.h"
#include "cli/option_values.h"
#include "cli/scan_plan.h"
#include "link/modbus_master.h"
#include "texts/ui_texts.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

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
         "  --port P            the serial port: COM5 on Windows; on Linux a device name\n"
         "                      such as ttyUSB0 (of /dev), or a path such as\n"
         "                      /dev/ttyUSB0 or the link of a terminal\n"
         "  --baud B            " +
         Rates() + "\n                      (default " +
         std::to_string(BaudRateTable[kDefaultCommSettings.baudIndex]) +
         ")\n"
         "  --parity P          none, odd, even or mark, or n, o, e or m (default " +
         ParityKeyword(kDefaultCommSettings.parityIndex) +
         ")\n"
         "  --address A         slave address " +
         AddressRange() + " (default " + std::to_string(kDefaultCommSettings.address) +
         ")\n"
         "  --timeout MS        how long the transmitter may take to begin its answer,\n"
         "                      1-60000 ms (default: 300 bit times and 100 ms, 115 ms at\n"
         "                      19200 bit/s)\n"
         "  --retries N         send a request lost on the line (no answer, a short or\n"
         "                      garbled reply) again, up to N times, 0-10 (default 0);\n"
         "                      each retry is told on standard error. A refusal\n"
         "                      (an exception) and the restart are never sent again.\n";
}

std::string ExitHelp() {
  return "Exit status: " + std::to_string(kExitOk) + " done; " + std::to_string(kExitFailure) +
         " the transmitter did not answer, is not a ZV3,\n"
         "refused a request or did not read back as written, or no reading of a log\n"
         "succeeded; " +
         std::to_string(kExitUsage) +
         " a bad command line\n"
         "or firmware file (nothing sent); " +
         std::to_string(kExitNoPort) +
         " the port cannot be\n"
         "opened; " +
         std::to_string(kExitPartlyWritten) +
         " set failed after part of its changes were written; " + std::to_string(kExitStopped) +
         " stopped by\n"
         "Ctrl-C.\n";
}

std::string JsonHelp() {
  return "  --json              a JSON object instead (ASCII, other characters as \\u\n"
         "                      escapes); a failure is {\"error\": ..., \"exit_code\": ...}\n";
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
         "  scan    find a ZV3 whose rate, parity or address is unknown, or every ZV3\n"
         "  read    registers as they are\n"
         "  write   registers as they are\n"
         "\n"
         "zv3 COMMAND --help tells more; zv3 --version tells the version.\n"
         "\n"
         "Option of every command:\n" +
         FirmwareOptionHelp() + "\n" + ExitHelp();
}

std::string InfoHelp() {
  return "usage: zv3 info --port P [LINK]... [--json]\n"
         "Connects as the window tool does (the device must report itself as ZV3) and\n"
         "prints its identity, firmware version, serial number, communication settings,\n"
         "wiring, sensor type (\"unknown table\" when its code and table match none),\n"
         "filter and one measurement, in the window tool's texts: \"" +
         std::string(ui::kResistanceFault) + "\" for a\nsensor fault, \"" + ui::kTemperatureFault +
         "\" for an invalid temperature. A communication setting\n"
         "stored for the next restart says so, with the one it was reached at. A value\n"
         "whose read failed shows \"not read\" and makes the exit status 1. Nothing is\n"
         "written. The JSON report is a profile for zv3 set --from.\n"
         "\n" +
         LinkHelp() + JsonHelp() +
         "                      numbers beside the names (wires, sensor_code,\n"
         "                      parity_letter), null for a value not read or out of\n"
         "                      range, and a flag for a measured value without a\n"
         "                      number (missed, fault, nan)\n"
         "\n" +
         ExitHelp();
}

std::string SetHelp(const SensorCatalogue& catalogue) {
  std::string sensors;
  catalogue.ForEach([&](const SensorType& type) {
    const std::string name = type.Name();
    sensors += "                        \"" + name + "\"" +
               std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') + "or " +
               SensorShortName(type) + "\n";
  });
  return "usage: zv3 set --port P [LINK]... [CHANGE]... [--dry-run]\n"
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
         "  --restart           restart it last, then find it at the settings it holds\n"
         "  --from FILE         a profile (the JSON of zv3 info): its wiring, sensor and\n"
         "                      filter, for what the options above leave out\n"
         "  --with-comm         the profile's address, baud rate and parity too\n"
         "  --dry-run           print every request it would send, in hexadecimal with\n"
         "                      its meaning, and send nothing (not even the identity\n"
         "                      request); reads are taken as answered with zeros\n" +
         FirmwareOptionHelp() +
         "\n"
         "The communication settings take effect at the transmitter's next restart, so\n"
         "they are written after the input (whose wiring change restarts it). Without\n"
         "--restart the transmitter goes on answering at the old ones until then.\n"
         "The first request that fails ends the command, naming it and why; no later\n"
         "change is sent. When changes were written before it, zv3 prints what it did\n"
         "not write and what the transmitter now holds, with exit status " +
         std::to_string(kExitPartlyWritten) +
         ".\n"
         "\n" +
         ExitHelp();
}

std::string LogHelp() {
  return "usage: zv3 log --port P [LINK]... [--interval S] [--count N] [--csv|--jsonl]\n"
         "Connects as the window tool does, then reads the measurement at every\n"
         "interval and prints one line a reading: the time (ISO 8601, local time with\n"
         "its offset from UTC), the resistance in ohms and the temperature in °C with\n"
         "two decimals, or \"" +
         std::string(ui::kResistanceFault) + "\" and \"" + ui::kTemperatureFault +
         "\" with their fault flags. A\n"
         "reading without an answer is a \"missed\" line. A transmitter that is silent\n"
         "at first is waited for; a port whose device goes away is opened again once\n"
         "it is back. Ends after N readings or at Ctrl-C, with exit status 0 when a\n"
         "reading succeeded, else 1. It says once when a reading cannot fit the\n"
         "interval at the rate.\n"
         "\n" +
         LinkHelp() +
         "  --interval S        seconds between readings, 0.1-86400 (default 1)\n"
         "  --count N           stop after N readings (default: until Ctrl-C)\n"
         "  --csv               a header line, then time,resistance_ohm,resistance_flag,\n"
         "                      temperature_c,temperature_flag: numbers only, and for\n"
         "                      a value without one an empty cell and its flag:\n"
         "                      missed, fault (all bits set) or nan\n"
         "  --jsonl             one JSON object a reading, with the fields of --csv\n"
         "\n" +
         ExitHelp();
}

std::string ScanHelp() {
  const std::vector<LineSetting> order = ScanOrder();
  std::string rates;
  for (size_t i = 0; i < order.size(); i += kParityIndexCount)
    rates += (rates.empty() ? "" : ", ") + std::to_string(BaudRateTable[order[i].baudIndex]);
  return "usage: zv3 scan --port P [--baud B] [--parity P] [--wait MS] [--all] [--json]\n"
         "Finds a ZV3 whose address, rate or parity is unknown: it asks every address\n" +
         AddressRange() +
         " for its identity at each rate and parity, the likely ones first, and\n"
         "stops at the first ZV3, printing the options that reach it. The rates in\n"
         "order: " +
         rates +
         "; at each\n"
         "even, odd, none and mark parity. Before it starts it prints about how long\n"
         "it takes if nothing answers; on a terminal it shows its progress, the time\n"
         "taken and about how much is left. Ctrl-C stops it (exit status " +
         std::to_string(kExitStopped) +
         ").\n"
         "\n"
         "  --port P            the serial port\n"
         "  --baud B            try this rate only\n"
         "  --parity P          try this parity only (none, odd, even or mark, or n, o,\n"
         "                      e or m)\n"
         "  --wait MS           how long an address may take to begin its answer after\n"
         "                      the request, 1-1000 ms (default " +
         std::to_string(kDefaultScanWaitMs) +
         "); raise it for a slow\n"
         "                      adapter or transmitter\n"
         "  --all               every ZV3 on the line, each printed as it is found\n" +
         JsonHelp() + "\n" + ExitHelp() + "No ZV3 found is exit status " +
         std::to_string(kExitFailure) + ".\n";
}

std::string ReadHelp() {
  return "usage: zv3 read --port P [LINK]... --input|--holding REG [COUNT] [--json]\n"
         "Connects as the window tool does and reads COUNT registers (default 1, at\n"
         "most " +
         std::to_string(modbus::kMaxReadCount) +
         ") from REG, input registers (function 4) or holding registers\n"
         "(function 3), decimal or hexadecimal after 0x. Prints one register a line:\n"
         "its number, its value in decimal and hexadecimal, what it holds, and at the\n"
         "first of each pair the single the pair forms (low word first, as the\n"
         "transmitter sends 32-bit values).\n"
         "\n" +
         LinkHelp() + JsonHelp() + "\n" + ExitHelp();
}

std::string WriteHelp() {
  return "usage: zv3 write --port P [LINK]... [--unlock] REG VALUE...\n"
         "Connects as the window tool does and writes VALUE to holding register REG,\n"
         "with function 6, or several values to REG onwards with function 16 (at most\n" +
         std::to_string(modbus::kMaxWriteCount) +
         "). Numbers are decimal, or hexadecimal after 0x. The guarded registers\n"
         "(the resistance range 768-771, the sensor code 772, the wiring 773 and the\n"
         "sensor table 784-803) take a write only right after the unlock: without\n"
         "--unlock a write to them is refused before anything is sent.\n"
         "\n" +
         LinkHelp() +
         "  --unlock            send the unlock sequence first\n"
         "\n" +
         ExitHelp();
}

}  // namespace

std::string HelpText(Command command, const SensorCatalogue& catalogue) {
  switch (command) {
    case Command::kInfo: return InfoHelp();
    case Command::kSet: return SetHelp(catalogue);
    case Command::kLog: return LogHelp();
    case Command::kScan: return ScanHelp();
    case Command::kRead: return ReadHelp();
    case Command::kWrite: return WriteHelp();
    case Command::kNone: break;
  }
  return ProgramHelp();
}
