// ser2net_host: a serial device server in front of a device, in raw mode
// or with RFC 2217's telnet, for tests that run under Wine and reach a
// transmitter through the network: ser2net as Ser2netProcess starts it, on
// a port of 127.0.0.1 it took itself.
//
//   ser2net_host PORT_FILE DEVICE [raw|rfc2217]
//
// Writes the port to PORT_FILE once ser2net listens, then serves until
// SIGTERM or SIGINT, stops ser2net and removes the file on the way out.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/ser2net_process.h"

int main(int argc, char** argv) {
  const std::string accepter = argc == 4 ? argv[3] : "raw";
  if ((argc != 3 && argc != 4) || (accepter != "raw" && accepter != "rfc2217")) {
    std::fprintf(stderr, "usage: ser2net_host PORT_FILE DEVICE [raw|rfc2217]\n");
    return 2;
  }
  const std::string portFile = argv[1];
  Ser2netProcess server(accepter == "raw" ? Ser2netAccepter::kRaw : Ser2netAccepter::kRfc2217,
                        argv[2]);
  if (!server.ready()) {
    std::fprintf(stderr, "ser2net_host: ser2net does not listen\n%s", server.Said().c_str());
    return 1;
  }
  // Blocked once ser2net runs, which would inherit the mask and not end at
  // its SIGTERM; nobody stops this before the port file is there.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Whole or not at all, for whoever waits for the file.
  const std::string written = portFile + ".new";
  if (!(std::ofstream(written) << server.port() << "\n") ||
      std::rename(written.c_str(), portFile.c_str()) != 0) {
    std::perror("ser2net_host: the port file");
    return 1;
  }
  std::printf("ser2net (%s) on 127.0.0.1:%u in front of %s\n", accepter.c_str(),
              unsigned(server.port()), argv[2]);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  unlink(portFile.c_str());
  return server.Stop() == 0 ? 0 : 1;
}
