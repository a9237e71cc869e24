/*
 * Starts the gateway script as a child process and learns where it listens from a file in a
 * temporary folder. The constructor makes the folder, forks, and hands over to AwaitListening,
 * which polls until the file holds a port that accepts a connection. A failure on the way returns
 * early and leaves ready_ false. Stop and Kill set pid_ to -1, so the destructor's own Stop does
 * nothing after either.
 */
#include "tests/support/pymodbus_gateway_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "tests/support/child_argv.h"
#include "tests/support/child_stop.h"
#include "tests/support/stopwatch.h"

namespace {

// Python and pymodbus take a while to import on a loaded machine.
constexpr long long kStartWaitMs = 20000;
constexpr unsigned kPollMs = 10;

std::string PortFile(const std::string& folder) { return folder + "/port"; }

// -1 while the file is missing, empty or does not start with a number; AwaitListening then polls
// again.
int PortIn(const std::string& path) {
  std::ifstream file(path);
  int port = -1;
  return file >> port ? port : -1;
}

// Whether something accepts a connection at 127.0.0.1:`port` now.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

}  // namespace

PymodbusGatewayProcess::PymodbusGatewayProcess(const PymodbusGatewaySetup& setup) {
  const char* temp = getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/pymodbus-gateway-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  // Set only once the folder exists: an empty folder_ tells the destructor there is nothing to
  // remove.
  folder_ = pattern;
  std::vector<std::string> command = {ZV3_DEBIAN_PYTHON,
                                      ZV3_PYMODBUS_GATEWAY,
                                      setup.line,
                                      std::to_string(setup.rate),
                                      std::string(1, setup.parity),
                                      std::to_string(setup.port),
                                      PortFile(folder_),
                                      "--timeout",
                                      std::to_string(setup.timeoutMs)};
  std::vector<char*> argv = ArgvOf(command);
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output the fork
    // copied from the test.
    _exit(127);
  }
  if (pid_ < 0) return;
  ready_ = AwaitListening();
}

PymodbusGatewayProcess::~PymodbusGatewayProcess() {
  Stop();
  if (folder_.empty()) return;
  unlink(PortFile(folder_).c_str());
  rmdir(folder_.c_str());
}

bool PymodbusGatewayProcess::AwaitListening() {
  const Stopwatch clock;
  // The port file is written once it listens: a port given may still be
  // another's until then.
  while ((port_ = PortIn(PortFile(folder_))) < 0 || !Accepts(port_)) {
    // A match means the child is reaped, so its number may be reused: pid_ must become -1 or a
    // later Stop could signal another process.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;  // it gave up: no line, or the port taken
      return false;
    }
    // The child may still be running here; pid_ is kept so that Stop can end it.
    if (clock.ElapsedMs() > kStartWaitMs) return false;
    PauseMs(kPollMs);
  }
  return true;
}

int PymodbusGatewayProcess::Stop() { return StopChild(pid_); }

void PymodbusGatewayProcess::Kill() { KillChild(pid_); }
