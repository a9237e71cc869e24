// The real zv3sim program's control socket, as a peer on a machine that
// others share: where it may go, who may use it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "link/modbus_master.h"
#include "link/serial_line.h"
#include "sim/register_words.h"
#include "sim/tests/sim_process.h"
#include "tests/support/stopwatch.h"
#include "tests/support/text_lines.h"
#include "tests/support/unix_socket.h"
#include "transmitter/registers.h"

namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr uint8_t kSlave = 1;
constexpr int kSaidWaitMs = 10000;
// How long a client waits for the simulator to take more of its bytes.
constexpr int kStallMs = 20000;
constexpr size_t kMostCommandBytes = 64 << 20;

// Whether the transmitter reads as a healthy sensor: broken, it reads all
// ones.
bool MeasuresHealthy(const std::string& link) {
  SerialLine serialLine;
  ModbusMaster master{serialLine};
  uint16_t words[zv3::kMeasurementCount] = {};
  return master.Open(link.c_str()) && master.Configure(19200, EVENPARITY) &&
         master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, zv3::kMeasurementCount,
                                   words) &&
         sim::JoinWords(words) != zv3::kNoValueBits;
}

// A socket at `path` that nobody listens on, as a simulator killed with
// SIGKILL leaves it.
void LeaveSocket(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  close(fd);
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Started with the umask given, restored after.
class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : before(umask(mask)) {}
  ~UmaskFor() { umask(before); }

 private:
  mode_t before;
};

// A file, or the control socket of a simulator still serving, is never
// taken: the start is refused, and both stay as they were.
TEST(SimControlPlaceTest, AFileOrALiveSocketIsRefusedUntouched) {
  SimProcess first;
  ASSERT_TRUE(first.ready());
  const std::string file = first.folder() + "/precious";
  std::ofstream(file) << "precious\n";
  const std::pair<std::string, std::string> taken[] = {
      {file, " exists and is not a socket of ours; choose another path\n"},
      {first.controlPath(),
       " exists and is not a socket of ours: a program listens on it; choose another path\n"},
  };
  for (const auto& [path, why] : taken) {
    EXPECT_EQ(RunToItsEnd("--control '" + path + "'"), std::make_pair(2, "zv3sim: " + path + why));
  }
  EXPECT_EQ(FileContents(file), "precious\n");
  EXPECT_EQ(first.Command("temperature 30"), "ok");
  unlink(file.c_str());
}

// A socket nobody listens on is a simulator's that has ended: it gives
// way, and the new one is removed at the end.
TEST(SimControlPlaceTest, ASocketNobodyListensOnIsReplaced) {
  SimProcess holder;  // for a folder
  ASSERT_TRUE(holder.ready());
  const std::string path = holder.folder() + "/left.ctl";
  LeaveSocket(path);
  {
    SimSetup setup;
    setup.control = path;
    SimProcess sim({}, setup);
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(sim.Command("temperature 30"), "ok");
    EXPECT_EQ(sim.Stop(), 0);
  }
  EXPECT_EQ(ModeOf(path), 0u) << "its own socket is removed";
}

// Whoever may connect drives the transmitters: whatever the umask, the
// socket is its owner's alone, or with --control-group also the group's.
TEST(SimControlPlaceTest, TheSocketIsTheOwnersOrTheGroupsWhateverTheUmask) {
  const UmaskFor open(0);
  {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(ModeOf(sim.controlPath()), S_IFSOCK | 0600);
  }
  // A group the test's user is in, so that no privilege is needed.
  const gid_t group = getgid();
  SimProcess sim({"--control-group", std::to_string(group)});
  ASSERT_TRUE(sim.ready());
  struct stat info;
  ASSERT_EQ(lstat(sim.controlPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & (S_IFMT | kPermissionBits), S_IFSOCK | 0660);
  EXPECT_EQ(info.st_gid, group);
  EXPECT_EQ(sim.Command("temperature 30"), "ok");
}

TEST(SimControlPlaceTest, AnUnknownGroupOrOneWithoutASocketIsRefused) {
  const std::pair<const char*, const char*> bad[] = {
      {"--control unmade.ctl --control-group zv3-no-such-group",
       "zv3sim: --control-group: \"zv3-no-such-group\" is no group of this system (see --help)\n"},
      {"--control-group 0", "zv3sim: --control-group needs --control (see --help)\n"},
  };
  for (const auto& [args, told] : bad) {
    EXPECT_EQ(RunToItsEnd(args), std::make_pair(2, std::string(told))) << args;
  }
  EXPECT_EQ(ModeOf("unmade.ctl"), 0u);
}

// A program that sends commands and never reads the answers is cut off;
// the line and the other clients go on as before.
TEST(SimControlClientTest, AClientThatNeverReadsIsCutOffAndTheOthersGoOn) {
  SimSetup setup;
  setup.keepSaid = true;
  SimProcess sim({}, setup);
  ASSERT_TRUE(sim.ready());
  const int deaf = ConnectUnixSocket(sim.controlPath());
  ASSERT_GE(deaf, 0);
  std::string commands;
  while (commands.size() < 65536)
    commands += "broken on\n";
  size_t sent = 0;
  bool cut = false;
  while (!cut && sent < kMostCommandBytes) {
    const ssize_t put = send(deaf, commands.data(), commands.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) {
      sent += size_t(put);
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room = {deaf, POLLOUT, 0};
      if (poll(&room, 1, kStallMs) == 0) break;  // no longer taken
    } else {
      cut = true;
    }
  }
  close(deaf);
  EXPECT_TRUE(cut) << sent << " bytes of commands taken, then no more";
  EXPECT_TRUE(sim.AwaitSaid(" bytes of answers untaken: cut off\n", kSaidWaitMs)) << sim.Said();
  EXPECT_EQ(Count(sim.Said(), "cut off"), 1u) << sim.Said();
  EXPECT_EQ(sim.Command("broken off"), "ok");
  EXPECT_TRUE(MeasuresHealthy(sim.link()));
}

// Any web page may send a request to 127.0.0.1: its body's lines would be
// commands. A connection whose first line is an HTTP request's is closed
// unanswered, and none of its lines is run.
TEST(SimControlClientTest, AnHttpRequestOverTcpIsClosedUnanswered) {
  SimSetup setup;
  setup.keepSaid = true;
  SimProcess holder;  // for a folder
  ASSERT_TRUE(holder.ready());
  const std::string portPath = holder.folder() + "/port";
  SimProcess sim({"--control-tcp", "0", "--control-port-file", portPath}, setup);
  ASSERT_TRUE(sim.ready());
  int port = 0;
  ASSERT_TRUE(std::ifstream(portPath) >> port);
  unlink(portPath.c_str());
  const int page = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  ASSERT_EQ(connect(page, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request =
      "POST /control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
      "Content-Length: 11\r\n\r\nbroken on\r\n";
  ASSERT_EQ(send(page, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
  std::string answer;
  char buffer[256];
  pollfd entry = {page, POLLIN, 0};
  ssize_t got = 1;
  while (got > 0 && poll(&entry, 1, kStallMs) == 1) {
    got = recv(page, buffer, sizeof buffer, 0);
    if (got > 0) answer.append(buffer, size_t(got));
  }
  close(page);
  EXPECT_LE(got, 0) << "still open";
  EXPECT_EQ(answer, "");
  EXPECT_TRUE(sim.AwaitSaid("HTTP request", kSaidWaitMs)) << sim.Said();
  EXPECT_TRUE(MeasuresHealthy(sim.link()));
}

}  // namespace
