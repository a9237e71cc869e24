// What the main window does when the user acts on it: reading back, writing each change at once,
// the periodic reading, the settings.
#include "config/comm_settings_dialog.h"
#include "config/line_messages.h"
#include "config/main_window.h"
#include "config/match_texts.h"
#include "config/sensor_match_dialog.h"
#include "config/trend_window.h"
#include "config/wide_text.h"
#include "framework/application.h"
#include "framework/framework.h"
#include "texts/ui_texts.h"
#include "transmitter/registers.h"

using namespace main_window;

void MainWindow::HandleChildNotice(Message& message, int id) {
  // A combo box reports a new selection with CBN_SELCHANGE; buttons and the
  // check box act whatever they report.
  const bool changed = HIWORD(message.wParam) == CBN_SELCHANGE;
  switch (id) {
    case kPortBox:
      // An adapter plugged in since the list was read is listed before the
      // list shows.
      if (HIWORD(message.wParam) == CBN_DROPDOWN) portBox->Refresh();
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

bool MainWindow::ReachTransmitter() {
  // Only the dialog sets the index, from its list; past the table there is
  // no rate to reach a transmitter at.
  if (commSettings.baudIndex >= kBaudIndexCount) return false;
  // Settings the driver refused would only bring failed requests.
  if (!transmitter->Configure(BaudRateTable[commSettings.baudIndex], commSettings.parityIndex,
                              commSettings.address)) {
    return false;
  }
  const char* identity = transmitter->ReadIdentity();
  // Silence, and a line that never falls silent, show as cleared fields.
  if (identity == nullptr) return false;
  if (!IsZv3(identity)) {
    ShowMessage(ui::kNotCompatible, identity, MB_ICONERROR | MB_OK);
    return false;
  }
  deviceDisplay->SetText(identity);
  ReadBack();
  return true;
}

void MainWindow::ReadBack() {
  const ReadBackValues values = ::ReadBack(*transmitter, *catalogue);
  if (values.firmwareVersion) firmwareDisplay->ShowVersion(*values.firmwareVersion);
  // Shown as the signed 32-bit number it is sent as.
  if (values.serialNumber) {
    serialDisplay->ShowInt(int32_t(*values.serialNumber));
    readings.TakeSerial(*values.serialNumber);
  }
  if (values.comm) {
    // A value outside a box's list leaves that box without a selection.
    addressBox->SetSelIndex(int(values.comm->address) - 1);
    baudBox->SetSelIndex(values.comm->baudIndex);
    parityBox->SetSelIndex(values.comm->parityIndex);
  }
  if (values.wiring) wiringBox->SetSelIndex(*values.wiring);
  ShowSensor(values);
  if (values.filter) filterBox->SetSelIndex(*values.filter);
  if (values.measurement) {
    ShowMeasurement(*values.measurement);
  } else {
    ClearMeasurement();
  }
  Record(values.measurement);
}

void MainWindow::ShowSensor(const ReadBackValues& values) {
  // A table that could not be read leaves the row and the curve as they were.
  if (!values.sensorTableRead) return;
  if (values.sensor != nullptr) {
    sensorBox->SetText(values.sensor->Name());
    recognition.reset();
    return;
  }
  // Any row would be wrong about what the transmitter holds.
  sensorBox->SetSelIndex(-1);
  if (values.table && values.range) {
    recognition = RecognizeTable(*values.table, *values.range, *catalogue);
  } else {
    recognition.reset();
  }
}

void MainWindow::UpdateMeasurement() {
  const std::optional<Measurement> measurement = ReadMeasurement(*transmitter);
  if (measurement) {
    ShowMeasurement(*measurement);
  } else {
    ClearMeasurement();
  }
  Record(measurement);
  // A reading is what finds a pulled-out adapter first, before Windows
  // tells of the device change.
  if (!measurement && lineState == LineState::kConnected && !serialPort.empty() &&
      transmitter->PortState().kind == PortError::kGone) {
    PortGone();
  }
}

void MainWindow::ClearMeasurement() {
  // The flags first: the repaint that the cleared text causes is grey.
  faultFlags &= ~(kResistanceFault | kTemperatureFault);
  resistanceDisplay->ClearText();
  temperatureDisplay->ClearText();
}

void MainWindow::Record(const std::optional<Measurement>& measurement) {
  readings.Add({TrendNowMs(), measurement});
  if (trendWindow != nullptr) trendWindow->Refresh();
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
void MainWindow::WriteSelection(ComboBox* box, bool (Transmitter::*write)(uint16_t),
                                int valueOfRowZero) {
  const int sel = box->GetSelIndex();
  if (sel >= 0) (transmitter.get()->*write)(uint16_t(sel + valueOfRowZero));
}

void MainWindow::AddressChanged() {
  WriteSelection(addressBox, &Transmitter::WriteAddress, kMinSlaveAddress);
}

void MainWindow::BaudChanged() { WriteSelection(baudBox, &Transmitter::WriteBaudIndex); }

void MainWindow::ParityChanged() { WriteSelection(parityBox, &Transmitter::WriteParityIndex); }

void MainWindow::FilterChanged() { WriteSelection(filterBox, &Transmitter::WriteFilter); }

void MainWindow::RestartClicked() { transmitter->Restart(); }

void MainWindow::WiringChanged() {
  const int sel = wiringBox->GetSelIndex();
  if (sel >= 0) ChangeWiring(*transmitter, uint16_t(sel));
}

void MainWindow::SensorChanged() {
  const int sel = sensorBox->GetSelIndex();
  if (sel < 0) return;
  // The transmitter holds the row's table now, not the one fitted back.
  if (ChangeSensor(*transmitter, catalogue->At(sel)) == RefusedStep::kNone) recognition.reset();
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

SensorMatchStart MainWindow::MatchStart() const {
  if (recognition && recognition->fitted)
    return {recognition->curve, recognition->low, recognition->high};
  constexpr double kDefaultR0 = 100.0;
  const int row = sensorBox->GetSelIndex();
  const bool platinum =
      row >= 0 && dynamic_cast<const Pt3850Sensor100*>(&catalogue->At(row)) != nullptr;
  return {IecCurve(platinum ? catalogue->At(row).R0() : kDefaultR0), kCurveMinTemp, kCurveMaxTemp};
}

void MainWindow::OpenSensorMatch() {
  // A command posted while the dialog is open would open a second one in
  // its loop.
  if (sensorMatchOpen) return;
  sensorMatchOpen = true;
  MatchedSensor matched{};
  const INT_PTR code =
      theApplication->RunDialog(new SensorMatchDialog(this, *catalogue, MatchStart(), &matched));
  sensorMatchOpen = false;
  if (code == IDOK && matched.made) WriteMatchedSensor(matched.setting);
}

void MainWindow::WriteMatchedSensor(const SensorSetting& setting) {
  const RefusedStep refused = ChangeSensor(*transmitter, setting);
  if (refused != RefusedStep::kNone)
    ShowMessage(WriteRefusedText(refused).c_str(), ui::kApplicationName, MB_ICONERROR | MB_OK);
  ReadBack();
}

void MainWindow::EditCommSettings() {
  if (theApplication->RunDialog(new CommSettingsDialog(this, &commSettings)) == IDOK) Connect();
}
