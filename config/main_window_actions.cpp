// What the main window does when the user acts on it: connecting, reading
// back, writing each change at once, the periodic reading, the settings.
#include "config/comm_settings_dialog.h"
#include "config/main_window.h"
#include "config/ui_texts.h"
#include "framework/application.h"
#include "framework/framework.h"
#include "transmitter/registers.h"

using namespace main_window;

namespace {

constexpr int kPortNameLimit = 7;

}  // namespace

void MainWindow::HandleChildNotice(Message& message, int id) {
  // A combo box reports a new selection with CBN_SELCHANGE; buttons and the
  // check box act whatever they report.
  const bool changed = HIWORD(message.wParam) == CBN_SELCHANGE;
  switch (id) {
    case kPortBox:
      if (changed) Connect();
      break;
    case kCommSettingsButton: EditCommSettings(); break;
    case kAddressBox:
      if (changed) AddressChanged();
      break;
    case kBaudBox:
      if (changed) BaudChanged();
      break;
    case kParityBox:
      if (changed) ParityChanged();
      break;
    case kRestartButton: RestartClicked(); break;
    case kWiringBox:
      if (changed) WiringChanged();
      break;
    case kSensorBox:
      if (changed) SensorChanged();
      break;
    case kFilterBox:
      if (changed) FilterChanged();
      break;
    case kReadCheck: ReadToggled(); break;
    default: Window::HandleChildNotice(message, id); break;
  }
}

void MainWindow::ClearIdentity() {
  deviceDisplay->ClearText();
  firmwareDisplay->ClearText();
  serialDisplay->ClearText();
}

void MainWindow::Connect() {
  char portName[kPortNameLimit + 1] = "";
  portBox->GetSelectedString(portName, kPortNameLimit);  // stays empty without a selection
  if (!transmitter->Open(portName)) {
    ClearIdentity();
    return;
  }
  transmitter->Configure(BaudRateTable[commSettings.baudIndex], commSettings.parityIndex,
                         commSettings.address);
  const char* identity = transmitter->ReadIdentity();
  if (identity == nullptr) {
    transmitter->Close();
    ClearIdentity();
    return;
  }
  if (IsZv3(identity)) {
    deviceDisplay->SetText(identity);
    ReadBack();
    return;  // the port stays open
  }
  MessageBoxA(handle, ui::kNotCompatible, identity, MB_ICONERROR | MB_OK);
  transmitter->Close();
  ClearIdentity();
}

void MainWindow::ReadBack() {
  const ReadBackValues values = ::ReadBack(*transmitter, *catalogue);
  if (values.firmwareVersion) firmwareDisplay->ShowVersion(*values.firmwareVersion);
  // Shown as the signed 32-bit number it is sent as.
  if (values.serialNumber) serialDisplay->ShowInt(int32_t(*values.serialNumber));
  if (values.comm) {
    // A value outside a box's list leaves that box without a selection.
    addressBox->SetSelIndex(int(values.comm->address) - 1);
    baudBox->SetSelIndex(values.comm->baudIndex);
    parityBox->SetSelIndex(values.comm->parityIndex);
  }
  if (values.wiring) wiringBox->SetSelIndex(*values.wiring);
  if (values.sensor != nullptr) sensorBox->SetText(values.sensor->Name());
  if (values.filter) filterBox->SetSelIndex(*values.filter);
  if (values.measurement) ShowMeasurement(*values.measurement);
}

void MainWindow::UpdateMeasurement() {
  if (const std::optional<Measurement> measurement = ReadMeasurement(*transmitter)) {
    ShowMeasurement(*measurement);
  }
}

void MainWindow::ShowMeasurement(const Measurement& measurement) {
  constexpr int kDecimals = 2;
  ShowMeasuredValue(kResistanceFault, resistanceDisplay, measurement.resistance, kDecimals,
                    ui::kResistanceFault);
  ShowMeasuredValue(kTemperatureFault, temperatureDisplay, measurement.temperature, kDecimals,
                    ui::kTemperatureFault);
}

void MainWindow::ShowMeasuredValue(uint32_t mask, ValueDisplay* display, float value, int decimals,
                                   const char* faultText) {
  // The flag first: the repaint that the new text causes uses the new colours.
  if (BitsOfSingle(value) == zv3::kNoValueBits) {
    faultFlags |= mask;
    display->SetText(faultText);
  } else {
    faultFlags &= ~mask;
    display->ShowReal(decimals, value);
  }
}

// A notification from a box without a selection (a stray one) must write
// nothing: no address 0, no baud index 65535, no sensor outside the list.
void MainWindow::AddressChanged() {
  const int sel = addressBox->GetSelIndex();
  if (sel >= 0) transmitter->WriteAddress(uint16_t(sel + 1));
}

void MainWindow::BaudChanged() {
  const int sel = baudBox->GetSelIndex();
  if (sel >= 0) transmitter->WriteBaudIndex(uint16_t(sel));
}

void MainWindow::ParityChanged() {
  const int sel = parityBox->GetSelIndex();
  if (sel >= 0) transmitter->WriteParityIndex(uint16_t(sel));
}

void MainWindow::FilterChanged() {
  const int sel = filterBox->GetSelIndex();
  if (sel >= 0) transmitter->WriteFilter(uint16_t(sel));
}

void MainWindow::RestartClicked() { transmitter->Restart(); }

void MainWindow::WiringChanged() {
  const int sel = wiringBox->GetSelIndex();
  if (sel >= 0) ChangeWiring(*transmitter, uint16_t(sel));
}

void MainWindow::SensorChanged() {
  const int sel = sensorBox->GetSelIndex();
  if (sel >= 0) ChangeSensor(*transmitter, catalogue->At(sel));
}

void MainWindow::ReadToggled() {
  if (readCheck->GetCheck() == BST_CHECKED) {
    if (pollTimer != 0) return;
    UpdateMeasurement();
    pollTimer = SetTimer(handle, kPollTimerId, kPollPeriodMs, nullptr);
  } else if (pollTimer != 0) {
    KillTimer(handle, kPollTimerId);
    pollTimer = 0;
  }
}

void MainWindow::EditCommSettings() {
  if (theApplication->RunDialog(new CommSettingsDialog(this, &commSettings)) == IDOK) Connect();
}
