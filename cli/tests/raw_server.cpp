/*
 * Runs ser2net as a child process in front of a serial terminal and hands out the loopback URL it
 * serves. The constructor calls Start with a fresh port each time and Stop after a failed try. The
 * port number doubles as the mark of success: Stop sets it back to 0, which keeps the loop trying
 * and tells the caller in the end that nothing listens. Start writes the configuration, forks, and
 * polls with real connections.
 */
#include "cli/tests/raw_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "tests/support/child_argv.h"
#include "tests/support/poll_until.h"

namespace {

// However busy the machine, ser2net listens within this.
constexpr int kListenWaitMs = 20000;
constexpr useconds_t kPollUs = 20000;
// A port found free may be taken by another program before ser2net binds
// it: another is tried then.
constexpr int kStarts = 5;

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  return address;
}

// A port that nothing listens on just now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Binding to port 0 lets the kernel pick a free port; getsockname then tells which one it took.
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Listens(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

RawServer::RawServer(const std::string& terminal, const std::string& folder, unsigned rate,
                     char parity) {
  for (int start = 0; start < kStarts && port_ == 0; ++start) {
    if (!Start(terminal, folder, rate, parity)) Stop();
  }
}

bool RawServer::Start(const std::string& terminal, const std::string& folder, unsigned rate,
                      char parity) {
  port_ = FreePort();
  if (port_ == 0) return false;
  const std::string config = folder + "/ser2net.yaml";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child reads it.
  std::ofstream(config) << "connection: &zv3\n"
                           "  accepter: tcp,127.0.0.1,"
                        << port_ << "\n  connector: serialdev," << terminal << "," << rate << parity
                        << "81,local\n";
  std::vector<std::string> args = {ZV3_SER2NET, "-n", "-c", config, "-P", folder + "/ser2net.pid"};
  pid = fork();
  if (pid == 0) {
    // What it says goes nowhere: the test judges it by what it serves.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv = ArgvOf(args);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  if (pid < 0) return false;
  return PollUntil([&] { return waitpid(pid, nullptr, WNOHANG) == 0 && Listens(port_); },
                   kListenWaitMs, [] { usleep(kPollUs); });
}

void RawServer::Stop() {
  // With -1, kill would signal every process this user may signal.
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
  port_ = 0;
}

RawServer::~RawServer() { Stop(); }

std::string RawServer::Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
