// What the Win32 backend leaves in the driver's settings.
#include <gtest/gtest.h>

#include "link/serial_port.h"
#include "tests/support/line_pair.h"

namespace {

constexpr char kOddXonChar = 0x05;

DCB SettingsOf(const std::string& path) {
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(GetCommState(port, &dcb));
  CloseHandle(port);
  return dcb;
}

void Preset(const std::string& path) {
  HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 1200;
  dcb.fOutX = 1;
  dcb.fInX = 1;
  dcb.fParity = 1;
  dcb.XonChar = kOddXonChar;
  dcb.StopBits = TWOSTOPBITS;
  EXPECT_TRUE(SetCommState(port, &dcb));
  CloseHandle(port);
}

// A pseudo-terminal behind the COM port forces no parity and has no modem
// lines, so parity and the DTR and RTS settings cannot be seen through it.
TEST(SerialPortWin32Test, LineStateReplacesFlagsAndKeepsTheCharacters) {
  LinePair cable;
  Preset(cable.path(0));
  const DCB before = SettingsOf(cable.path(0));
  ASSERT_EQ(before.fOutX, 1u);  // the preset took
  ASSERT_EQ(before.XonChar, kOddXonChar);

  SerialPort port;
  ASSERT_TRUE(port.Open(cable.path(0).c_str()));
  // Wine answers ERROR_INVALID_PARAMETER for the parity the terminal does
  // not keep, and yet applies the rest: that is no refusal under Wine.
  EXPECT_TRUE(port.SetLineState(1, 19200, 8, EVENPARITY, ONESTOPBIT));
  EXPECT_EQ(port.LastError().kind, PortError::kNone);
  port.Close();

  const DCB after = SettingsOf(cable.path(0));
  EXPECT_EQ(after.BaudRate, 19200u);
  EXPECT_EQ(after.ByteSize, 8);
  EXPECT_EQ(after.StopBits, ONESTOPBIT);
  EXPECT_EQ(after.fBinary, 1u);
  EXPECT_EQ(after.fParity, 0u);
  EXPECT_EQ(after.fOutX, 0u);
  EXPECT_EQ(after.fInX, 0u);
  EXPECT_EQ(after.fOutxCtsFlow, 0u);
  EXPECT_EQ(after.XonChar, before.XonChar);
  EXPECT_EQ(after.XoffChar, before.XoffChar);
  EXPECT_EQ(after.EofChar, before.EofChar);
}

// A device that opens but has no line state is no serial port.
TEST(SerialPortWin32Test, DeviceWithoutALineIsNotASerialPort) {
  SerialPort port;
  EXPECT_FALSE(port.Open("\\\\.\\NUL"));
  EXPECT_EQ(port.LastError().kind, PortError::kNotSerial);
  uint8_t byte = 0;
  EXPECT_EQ(port.Read(&byte, 1), 0u);  // closed again
}

}  // namespace
