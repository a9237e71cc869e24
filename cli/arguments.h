// The command line of zv3: which command, and its options checked against
// the transmitter's ranges and the sensor catalogue. Pure: nothing here
// touches a port, so a command line is accepted or refused as a whole
// before anything is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transmitter/comm_settings.h"
#include "transmitter/register_names.h"
#include "transmitter/sensor_catalogue.h"

enum class Command { kNone, kInfo, kSet, kLog, kScan, kRead, kWrite };

// How the transmitter is reached.
struct LinkOptions {
  std::string port;
  CommSettings comm = kDefaultCommSettings;
  // How long the transmitter may take to begin its answer; absent: the
  // master's own time-out for the rate.
  std::optional<uint32_t> timeoutMs;
  // How often a request lost on the line is sent again.
  uint32_t retries = 0;
};

struct InfoOptions {
  LinkOptions link;
  bool json = false;
};

// Each change is one of the window tool's change handlers; absent: not
// changed. Values are as the transmitter's registers hold them.
struct SetOptions {
  LinkOptions link;
  std::optional<uint16_t> wiring;  // 0 two-wire, 1 three-wire, 2 four-wire
  const SensorType* sensor = nullptr;
  std::optional<uint16_t> filter;  // seconds
  std::optional<uint8_t> newAddress;
  std::optional<uint8_t> newBaudIndex;
  std::optional<uint8_t> newParityIndex;
  bool restart = false;
  // Print the requests instead of sending them.
  bool dryRun = false;
  // A profile (zv3 info --json) whose settings fill what the options leave;
  // its communication settings only with `withComm`.
  std::string profile;
  bool withComm = false;

  bool ChangesComm() const { return newAddress || newBaudIndex || newParityIndex; }
  bool ChangesAnything() const {
    return wiring || sensor != nullptr || filter || ChangesComm() || restart;
  }
};

constexpr uint32_t kDefaultLogIntervalMs = 1000;

enum class LogFormat { kText, kCsv, kJsonLines };

struct LogOptions {
  LinkOptions link;
  uint32_t intervalMs = kDefaultLogIntervalMs;
  std::optional<uint32_t> count;  // absent: until Ctrl-C
  LogFormat format = LogFormat::kText;
};

// The allowance for the transmitter's answer in each try of the scan.
constexpr uint32_t kDefaultScanWaitMs = 20;

struct ScanOptions {
  std::string port;
  uint32_t waitMs = kDefaultScanWaitMs;
  // Given: only this rate or parity is tried.
  std::optional<uint8_t> baudIndex;
  std::optional<uint8_t> parityIndex;
  // Every ZV3 on the line, not just the first.
  bool all = false;
  bool json = false;
};

// Registers as they are.
struct ReadOptions {
  LinkOptions link;
  std::optional<zv3::RegisterKind> kind;  // --input or --holding
  std::optional<uint16_t> first;
  uint16_t count = 1;
  bool json = false;
};

struct WriteOptions {
  LinkOptions link;
  std::optional<uint16_t> first;
  std::vector<uint16_t> values;
  // Send the unlock sequence first, as a guarded register needs.
  bool unlock = false;
};

struct Arguments {
  Command command = Command::kNone;
  bool help = false;  // of `command`, or of the program when it is kNone
  bool version = false;
  InfoOptions info;
  SetOptions set;
  LogOptions log;
  ScanOptions scan;
  ReadOptions read;
  WriteOptions write;
};

// `args` without the program name. False with `error` set (one sentence,
// naming the option) for a command line that is not accepted.
bool ParseArguments(const std::vector<std::string>& args, const SensorCatalogue& catalogue,
                    Arguments& arguments, std::string& error);

// The wire count of a wiring register value: 0 is two-wire.
constexpr unsigned kFewestWires = 2;
