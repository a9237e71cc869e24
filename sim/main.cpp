// zv3sim: a ZV3 transmitter on a serial line, for trying the tool without
// hardware and as the device of tests and benchmarks. See --help.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "cmdline/number_value.h"
#include "sim/options.h"
#include "sim/simulator.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/sensor_catalogue.h"
#include "version.h"

namespace {

constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  if (!sim::ParseOptions(argc, argv, catalogue, options, error)) {
    std::fprintf(stderr, "zv3sim: %s (see --help)\n", error.c_str());
    return kUsageError;
  }
  if (options.version) {
    std::printf("zv3sim %s\n", kVersion);
    return 0;
  }
  if (options.help) {
    std::fputs(sim::HelpText(catalogue).c_str(), stdout);
    return 0;
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Its terminal closed.
  sigaddset(&stopSignals, SIGHUP);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  // A job in the background does not stop at reading its terminal: it
  // leaves the standard input alone until it is brought to the foreground.
  signal(SIGTTIN, SIG_IGN);
  // A control client that goes away while being answered is no reason to stop.
  signal(SIGPIPE, SIG_IGN);

  sim::Simulator simulator(options, catalogue);
  if (!simulator.Start(error)) {
    std::fprintf(stderr, "zv3sim: %s\n", error.c_str());
    return simulator.Refused() ? kUsageError : 1;
  }
  const CommSettings& comm = options.device.comm;
  const std::string addresses =
      options.units == 1 ? "address " + std::to_string(comm.address)
                         : "addresses " + RangeText(comm.address, comm.address + options.units - 1);
  std::fprintf(stderr, "zv3sim: %s, %u bit/s, parity %s, on %s%s%s\n", addresses.c_str(),
               BaudRateTable[comm.baudIndex], ParityKeyword(comm.parityIndex),
               simulator.DevicePath().c_str(), options.link.empty() ? "" : " linked as ",
               options.link.c_str());
  return simulator.Run(stopSignals);
}
