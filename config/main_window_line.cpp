// The main window's line: connecting to the chosen one, and a serial port
// that goes away under the tool (a USB adapter pulled out) and comes back.
#include "config/line_messages.h"
#include "config/main_window.h"
#include "config/wide_text.h"
#include "framework/framework.h"
#include "platform/file_text_win32.h"
#include "texts/ui_texts.h"

using namespace main_window;

namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";

// The COM port of a serial line's device path, as the user knows it.
std::string PortNameOf(const LineAddress& address) {
  const std::string& device = address.device;
  const size_t prefix = sizeof kDevicePrefix - 1;
  return device.compare(0, prefix, kDevicePrefix) == 0 ? device.substr(prefix) : device;
}

}  // namespace

void MainWindow::ClearIdentity() {
  deviceDisplay->ClearText();
  firmwareDisplay->ClearText();
  serialDisplay->ClearText();
}

void MainWindow::Connect() {
  const std::string gone = lineState == LineState::kGone ? serialPort : std::string();
  const Reach reach = ConnectChosen();
  // The port that went away, while it does not open yet, is still awaited:
  // its device may be on its way, and the next notification tries again.
  if (reach == Reach::kNotOpened && !gone.empty() && serialPort == gone) return;
  ShowLineState(reach == Reach::kReached ? LineState::kConnected : LineState::kNone);
}

MainWindow::Reach MainWindow::ConnectChosen() {
  LineAddress address;
  std::string name;
  Reach reach = Reach::kNotOpened;
  // Without a selection, as after the chosen port has gone, nothing is
  // opened and nothing closed.
  if (portBox->SelectedLine(address, name)) {
    if (transmitter->Open(address)) {
      reach = ReachTransmitter() ? Reach::kReached : Reach::kOpened;
      if (reach != Reach::kReached) transmitter->Close();  // else the line stays open
    } else if (IsNetworkLine(address.kind)) {
      // A port that will not open shows as cleared fields; a connection
      // has a reason worth telling (a server down, a mistyped address).
      ShowConnectFailure(name, address);
    }
    // Only a serial port's device comes and goes with the machine's devices.
    serialPort = address.kind == LineKind::kSerial ? PortNameOf(address) : std::string();
  }
  if (reach != Reach::kReached) {
    ClearIdentity();
    ClearMeasurement();
  }
  return reach;
}

void MainWindow::ShowConnectFailure(const std::string& name, const LineAddress& address) {
  const PortError& error = transmitter->PortState();
  const std::string message = ConnectFailureMessage(name, address, error, kDefaultConnectTimeoutMs,
                                                    Utf8OfWide(SystemText(DWORD(error.code))));
  ShowMessage(WideText(message, CP_UTF8).c_str(),
              WideText(ui::kApplicationName, kToolCodePage).c_str(), MB_ICONERROR | MB_OK);
}

void MainWindow::DeviceChanged() {
  portBox->Refresh();
  // The box selects the chosen port again by its name once it is listed.
  const bool listed = portBox->GetSelIndex() >= 0;
  if (lineState == LineState::kConnected && !serialPort.empty() &&
      (transmitter->PortState().kind == PortError::kGone || !listed)) {
    PortGone();
  }
  // Back in the list: connected as the user's choice of it would be.
  if (lineState == LineState::kGone && listed) Connect();
}

void MainWindow::PortGone() {
  // The handle of a device that has gone is of no use, and keeping it open
  // can keep the system from giving the port to the device coming back.
  transmitter->Close();
  ClearIdentity();
  ClearMeasurement();
  ShowLineState(LineState::kGone);
}

void MainWindow::ShowLineState(LineState state) {
  lineState = state;
  if (state != LineState::kGone) {
    SetWindowTextA(handle, Title());
    return;
  }
  const std::string caption =
      std::string(ui::kApplicationName) + ui::kCaptionSeparator + serialPort + ui::kPortGoneSuffix;
  SetWindowTextA(handle, caption.c_str());
}
