// The POSIX backend's line settings, and what it leaves in a terminal.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "link/posix_line_state.h"
#include "link/serial_port.h"
#include "tests/support/line_pair.h"
#include "tests/support/stopwatch.h"

namespace {

constexpr cc_t kOddStartChar = 0x05;

termios SettingsOf(const std::string& path) {
  termios line = {};
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(tcgetattr(fd, &line), 0);
  close(fd);
  return line;
}

void Preset(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios line = {};
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  line.c_iflag |= IXON | IXOFF | INPCK;
  line.c_cflag |= CSTOPB;
  line.c_cc[VSTART] = kOddStartChar;
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &line), 0);
  close(fd);
}

TEST(PosixLineStateTest, ParityByteSizeAndStopBitsMapToTermios) {
  struct Case {
    uint8_t byteSize, parity, stopBits;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
  };
  const Case cases[] = {
      {8, NOPARITY, ONESTOPBIT, CS8},
      {8, ODDPARITY, ONESTOPBIT, CS8 | PARENB | PARODD},
      {8, EVENPARITY, ONESTOPBIT, CS8 | PARENB},
      {8, MARKPARITY, ONESTOPBIT, CS8 | PARENB | PARODD | CMSPAR},
      {8, SPACEPARITY, ONESTOPBIT, CS8 | PARENB | CMSPAR},
      {7, EVENPARITY, TWOSTOPBITS, CS7 | PARENB | CSTOPB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.parity));
    termios line = {};
    line.c_cflag = CS5 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    line.c_iflag = IXON | IXOFF | INPCK | ICRNL;
    line.c_lflag = ICANON | ECHO | ISIG;
    line.c_cc[VSTART] = kOddStartChar;
    ApplyLineState(line, 1, 19200, c.byteSize, c.parity, c.stopBits);
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag);
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK | ICRNL), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(cfgetospeed(&line), speed_t(B19200));
    EXPECT_EQ(line.c_cc[VSTART], kOddStartChar);
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 0);
  }
}

TEST(PosixLineStateTest, FlagWordSwitchesParityCheckAndFlowControl) {
  termios line = {};
  ApplyLineState(line,
                 dcb_flags::kBinary | dcb_flags::kParity | dcb_flags::kOutxCtsFlow |
                     dcb_flags::kOutX | dcb_flags::kInX,
                 115200, 8, EVENPARITY, ONESTOPBIT);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK), tcflag_t(IXON | IXOFF | INPCK));
  EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(cfgetospeed(&line), speed_t(B115200));
}

// A pseudo-terminal forces 8 bits and no parity, so through one only the
// rest of the settings can be seen.
TEST(SerialPortPosixTest, LineStateReachesTheTerminal) {
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  Preset(cable.path(0));
  SerialPort port;
  ASSERT_TRUE(port.Open(cable.path(0).c_str()));
  port.SetLineState(1, 9600, 8, MARKPARITY, ONESTOPBIT);
  // Taken, but a pseudo-terminal carries bytes at once whatever they are.
  EXPECT_FALSE(port.KeepsLineSettings());
  port.Close();

  const termios line = SettingsOf(cable.path(0));
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK), 0u);
  EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), tcflag_t(PARODD | CMSPAR));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
  EXPECT_EQ(line.c_cc[VSTART], kOddStartChar);
}

// Windows keeps a COM port to its one opener by itself (share mode 0); the
// POSIX backend has to lock the terminal to do the same.
TEST(SerialPortPosixTest, PortIsForExclusiveUse) {
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  SerialPort first, second;
  ASSERT_TRUE(first.Open(cable.path(0).c_str()));
  EXPECT_FALSE(second.Open(cable.path(0).c_str()));
  first.Close();
  EXPECT_TRUE(second.Open(cable.path(0).c_str()));
}

// A folder of its own in the working directory, for relative paths.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "zv3-port-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~ScratchDir() {
    for (const std::string& entry : entries_)
      unlink(entry.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  // `name` inside it, removed with it.
  std::string Entry(const std::string& name) {
    entries_.push_back(path_ + "/" + name);
    return entries_.back();
  }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
  std::vector<std::string> entries_;
};

TEST(SerialPortPosixTest, BareNamesAreDevicesOfDevAndOtherPathsAreTakenAsGiven) {
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string relative = dir.Entry("line");
  ASSERT_EQ(symlink(cable.path(0).c_str(), relative.c_str()), 0);

  struct Case {
    std::string path;
    bool opens;
  };
  const std::string pts = cable.path(0).substr(std::string("/dev/").size());  // "pts/N"
  const Case cases[] = {
      {"ptmx", true},                // /dev/ptmx, a terminal for everybody
      {"\\\\.\\ptmx", true},         // the Win32 prefix is dropped
      {cable.path(0), true},         // absolute
      {relative, true},              // relative to the working directory
      {"\\\\.\\" + relative, true},  //
      {"\\\\.\\" + pts, false},      // "pts/N" here, not /dev/pts/N
      {"zv3-no-such-port", false},   // /dev/zv3-no-such-port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SerialPort port;
    EXPECT_EQ(port.Open(c.path.c_str()), c.opens);
    EXPECT_EQ(port.LastError().kind, c.opens ? PortError::kNone : PortError::kNotFound);
  }
}

TEST(SerialPortPosixTest, FailedOpenSaysWhy) {
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string file = dir.Entry("file");
  close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  SerialPort holder;
  ASSERT_TRUE(holder.Open(cable.path(0).c_str()));

  struct Case {
    std::string path;
    PortError::Kind kind;
    int code;
  };
  // In use: the terminal's exclusive flag refuses a normal user (EBUSY),
  // the lock refuses root.
  const int inUse = geteuid() == 0 ? EWOULDBLOCK : EBUSY;
  const Case cases[] = {
      {"/nonexistent/ttyUSB0", PortError::kNotFound, ENOENT},
      {"/dev/null", PortError::kNotSerial, ENOTTY},
      {file, PortError::kNotSerial, ENOTTY},
      {cable.path(0), PortError::kInUse, inUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SerialPort port;
    EXPECT_FALSE(port.Open(c.path.c_str()));
    EXPECT_EQ(port.LastError().kind, c.kind);
    EXPECT_EQ(port.LastError().code, c.code);
    EXPECT_EQ(SystemErrorText(c.code), std::strerror(c.code));
  }
}

// Root opens whatever the mode says; everybody else, as on Linux a user
// outside the dialout group, is refused.
TEST(SerialPortPosixTest, TerminalTheUserMayNotOpenIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open any terminal";
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  ASSERT_EQ(chmod(cable.path(1).c_str(), 0), 0);
  SerialPort port;
  EXPECT_FALSE(port.Open(cable.path(1).c_str()));
  EXPECT_EQ(port.LastError().kind, PortError::kAccessDenied);
}

// The exclusive flag belongs to the terminal: left set, it would refuse the
// next open of every user but root while the line's other end stays open.
TEST(SerialPortPosixTest, PortOpensAgainAndAgainAndCloseLeavesTheTerminalShared) {
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  SerialPort port;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(port.Open(cable.path(0).c_str()));
    port.Close();
  }
  const int fd = open(cable.path(0).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(fd);
}

long long ProcessCpuMs() {
  timespec used;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return used.tv_sec * 1000LL + used.tv_nsec / 1000000;
}

COMMTIMEOUTS LongReadTimeouts() {
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadTotalTimeoutConstant = 2000;
  timeouts.WriteTotalTimeoutConstant = 100;
  return timeouts;
}

// A hung-up terminal is always readable and never has anything to read.
TEST(SerialPortPosixTest, HangUpEndsReadsAtOnceWithoutSpinning) {
  struct Case {
    const char* name;
    bool withTimeouts;  // else the zero time-outs of a port just opened: no limit
    unsigned cutAfterMs;
  };
  const Case cases[] = {{"cut before the read", true, 0},
                        {"cut before a read without time-outs", false, 0},
                        {"cut during the read", true, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinePair cable;
    ASSERT_TRUE(cable.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(cable.path(0).c_str()));
    if (c.withTimeouts) {
      ASSERT_TRUE(port.SetTimeouts(LongReadTimeouts()));
    }
    std::thread cutter([&] {
      PauseMs(c.cutAfterMs);
      cable.Cut();
    });
    if (c.cutAfterMs == 0) cutter.join();

    const long long cpuBefore = ProcessCpuMs();
    Stopwatch clock;
    uint8_t bytes[5];
    EXPECT_EQ(port.Read(bytes, 5), 0u);
    const long long took = clock.ElapsedMs();
    if (cutter.joinable()) cutter.join();
    EXPECT_LT(took, 1500);  // well before the 2 s time-out
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 200);
    EXPECT_EQ(port.LastError().kind, PortError::kGone);
    // Later transfers fail at once too.
    EXPECT_EQ(port.Write(bytes, 5), 0u);
    EXPECT_EQ(port.Read(bytes, 5), 0u);
    port.Close();
    EXPECT_FALSE(port.Open(cable.path(0).c_str()));  // a hung-up terminal does not open again
  }
}

}  // namespace
