/*
 * Starts ser2net on a generated configuration and finds its port by matching the child's open
 * sockets against the kernel's TCP table. The constructor writes the configuration, forks, and
 * polls ListeningPort until it gives a port, the child exits or the time is up; a port_ of 0
 * therefore means not ready. The child's output goes to a file beside the configuration, which
 * Said reads until the destructor removes it. Stop and Kill reset pid_ but keep port_, so a
 * successor can be started at the same port.
 */
#include "tests/support/ser2net_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tests/support/child_argv.h"
#include "tests/support/child_stop.h"
#include "tests/support/stopwatch.h"

namespace {

constexpr long long kStartWaitMs = 10000;
constexpr unsigned kPollMs = 10;
constexpr char kLoopback[] = "127.0.0.1";
// In /proc/net/tcp: the state of a listening socket, and the loopback
// address as the kernel writes it (in the host's byte order).
constexpr char kListenState[] = "0A";
constexpr char kLoopbackHex[] = "0100007F";

std::string ConfigPath(const std::string& folder) { return folder + "/ser2net.yaml"; }
std::string SaidPath(const std::string& folder) { return folder + "/said"; }

std::string AccepterOf(Ser2netAccepter accepter, uint16_t port) {
  // Port 0: the system chooses a free one when the accepter starts.
  const std::string tcp = std::string("tcp,") + kLoopback + "," + std::to_string(port);
  return accepter == Ser2netAccepter::kRfc2217 ? "telnet(rfc2217)," + tcp : tcp;
}

bool WriteConfig(const std::string& path, Ser2netAccepter accepter, const std::string& device,
                 const std::string& serial, uint16_t port, const std::string& options) {
  std::ofstream file(path);
  // "local": no modem control lines to wait for, as on a pseudo-terminal.
  file << "connection: &line\n"
       << "  accepter: " << AccepterOf(accepter, port) << "\n"
       << "  connector: serialdev," << device << "," << serial << ",local\n";
  // YAML nests by indentation, so each option line must sit deeper than the "options:" key.
  if (!options.empty()) {
    file << "  options:\n";
    std::istringstream lines(options);
    for (std::string line; std::getline(lines, line);)
      file << "    " << line << "\n";
  }
  return bool(file);
}

// The inodes of the sockets process `pid` has open.
std::set<std::string> SocketInodes(pid_t pid) {
  std::set<std::string> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  // Fails once the process is gone; the empty set makes ListeningPort answer 0.
  DIR* fds = opendir(folder.c_str());
  if (fds == nullptr) return inodes;
  constexpr char kPrefix[] = "socket:[";
  while (const dirent* entry = readdir(fds)) {
    char target[64];
    const ssize_t size =
        readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    // "." and ".." are no links, so readlink fails on them and they are skipped here.
    if (size <= 0) continue;
    const std::string link(target, size_t(size));
    // sizeof kPrefix is 9, as it counts the terminating null. For "socket:[12345]", 14 characters,
    // the inode starts at 8 and is 14 - 9 = 5 long: the null's place in the count pays for the
    // closing bracket.
    if (link.rfind(kPrefix, 0) == 0)
      inodes.insert(link.substr(sizeof kPrefix - 1, link.size() - sizeof kPrefix));
  }
  closedir(fds);
  return inodes;
}

}  // namespace

Ser2netProcess::Ser2netProcess(Ser2netAccepter accepter, const std::string& device,
                               const std::string& serial, uint16_t at, const std::string& options)
    : accepter_(accepter) {
  const char* temp = getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/ser2net-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  if (!WriteConfig(ConfigPath(folder_), accepter, device, serial, at, options)) return;
  // In the foreground (-n), its log on standard output rather than the
  // system's (-d), no UUCP lock files in the system's lock folder (-u);
  // without -P it writes no pid file.
  std::vector<std::string> command = {ZV3_SER2NET, "-n", "-d", "-u", "-c", ConfigPath(folder_)};
  std::vector<char*> argv = ArgvOf(command);
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    // A file needs no reader: ser2net cannot stall on a full pipe, and its words can still be read
    // after it has died.
    const int said = open(SaidPath(folder_).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(said, STDOUT_FILENO);
    dup2(said, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) return;
  const Stopwatch clock;
  while ((port_ = ListeningPort()) == 0) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;  // it gave up
      return;
    }
    // port_ is still 0 here, while pid_ stays set so that the destructor stops the child.
    if (clock.ElapsedMs() > kStartWaitMs) return;
    PauseMs(kPollMs);
  }
}

// The child is stopped before its files go. rmdir removes only an empty folder, so a further file
// written there needs its own unlink here.
Ser2netProcess::~Ser2netProcess() {
  Stop();
  if (!folder_.empty()) {
    unlink(ConfigPath(folder_).c_str());
    unlink(SaidPath(folder_).c_str());
    rmdir(folder_.c_str());
  }
}

uint16_t Ser2netProcess::ListeningPort() const {
  // The table lists the sockets of the whole network namespace, not just this process's; the inode
  // is what ties a row to the child.
  const std::set<std::string> inodes = SocketInodes(pid_);
  if (inodes.empty()) return 0;
  std::ifstream table("/proc/" + std::to_string(pid_) + "/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    const size_t colon = local.find(':');
    if (state != kListenState || colon == std::string::npos || inodes.count(inode) == 0) continue;
    if (local.substr(0, colon) != kLoopbackHex) continue;
    // The port is in hexadecimal: "0100007F:1F90" gives 0x1F90, which is 8080.
    return uint16_t(std::stoul(local.substr(colon + 1), nullptr, 16));
  }
  return 0;
}

LineAddress Ser2netProcess::Address() const {
  const LineKind kind =
      accepter_ == Ser2netAccepter::kRfc2217 ? LineKind::kRfc2217 : LineKind::kRtuOverTcp;
  return LineAddress{kind, "", kLoopback, port_};
}

std::string Ser2netProcess::Said() const {
  std::ifstream said(SaidPath(folder_));
  return std::string(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>());
}

int Ser2netProcess::Stop() { return StopChild(pid_); }

void Ser2netProcess::Kill() { KillChild(pid_); }
