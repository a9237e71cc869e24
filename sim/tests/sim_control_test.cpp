// The real zv3sim program's control socket, as a peer on a machine that
// others share: where it may go, who may use it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "sim/tests/sim_process.h"
#include "tests/support/text_lines.h"

namespace {

constexpr mode_t kPermissionBits = 07777;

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

}  // namespace
