// The POSIX backend's line settings, and what it leaves in a terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "link/posix_line_state.h"
#include "link/serial_port.h"
#include "tests/support/line_pair.h"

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

TEST(SerialPortPosixTest, DevicePathsAreMappedToDeviceFiles) {
  LinePair cable;
  ASSERT_TRUE(cable.ok());
  const std::string name = cable.path(0).substr(std::string("/dev/").size());
  SerialPort port;
  EXPECT_TRUE(port.Open(("\\\\.\\" + name).c_str()));  // "\\.\pts/N" is /dev/pts/N
  port.Close();
  EXPECT_TRUE(port.Open(cable.path(0).c_str()));
  port.Close();
  EXPECT_FALSE(port.Open("/dev/null"));  // not a terminal
}

}  // namespace
