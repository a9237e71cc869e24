// MainWindow: the tool's only top-level window. At the top the transmitter's
// identity and the port choice; below, side by side, the groups
// "Komunikace:" (the transmitter's own communication settings), "Vstup:"
// (its input: wiring, sensor, filter) and "Hodnoty:" (the measurement).
//
// Choosing a port connects and reads everything back; every later change of
// a choice box is written to the transmitter at once. A COM port that goes
// away while connected (an adapter pulled out) is closed, and the caption
// says so; when Windows tells of a device change and the port is listed
// again, it is connected again as if chosen. The readings of the
// last hour are kept for the trend window, which the system menu opens, as
// it opens the sensor matching dialog, which writes a calibrated sensor's
// own table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/main_window_ids.h"
#include "config/port_combo_box.h"
#include "config/trend_ring.h"
#include "config/value_controls.h"
#include "framework/control.h"
#include "framework/window.h"
#include "matching/table_recognition.h"
#include "transmitter/comm_settings.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"
#include "transmitter/transmitter_steps.h"

class TrendWindow;
struct SensorMatchStart;

namespace main_window {
// Bits of faultFlags: the field shows a fault text.
constexpr uint32_t kResistanceFault = 1;
constexpr uint32_t kTemperatureFault = 2;

constexpr UINT_PTR kPollTimerId = 1;
constexpr UINT kPollPeriodMs = UINT(trend::kReadingPeriodMs);
}  // namespace main_window

class MainWindow : public Window {
 public:
  // The port box lists `lines` after the COM ports.
  MainWindow(const char* title, std::vector<LineEntry> lines);

  void Dispatch(Message& message) override;
  void HandleChildNotice(Message& message, int id) override;
  void FillClassInfo(WNDCLASSA& info) override;
  void PrepareWindow() override;
  // The trend's and the sensor matching's items; every other system command
  // as before.
  void HandleSysCommandMsg(Message& message) override;
  // Colours of the static fields: a missing measurement white on red.
  virtual void CtlColorStatic(Message& message);

  // The chosen line, connected and read back; a port that has gone and
  // does not open yet is still awaited.
  void Connect();
  void ReadBack();
  // One reading; a failed one clears the values.
  void UpdateMeasurement();
  void ShowMeasuredValue(uint32_t mask, ValueDisplay* display, float value, int decimals,
                         const char* faultText);
  void EditCommSettings();
  // Opens the trend window, or brings it to the front.
  void OpenTrend();
  // The sensor matching dialog; its "Zapsat" writes the matched sensor.
  void OpenSensorMatch();
  // The change of sensor, then the read-back; a step the transmitter
  // refused is told.
  void WriteMatchedSensor(const SensorSetting& setting);

  void AddressChanged();
  void BaudChanged();
  void ParityChanged();
  void RestartClicked();
  void WiringChanged();
  void SensorChanged();
  void FilterChanged();
  void ReadToggled();

  const CommSettings& Settings() const { return commSettings; }
  uint32_t FaultFlags() const { return faultFlags; }

 protected:
  ~MainWindow() override;
  // Stops the one-second reading before the window goes.
  void Teardown() override;

 private:
  void CreateDeviceRow(std::vector<LineEntry> lines);
  void CreateCommGroup(int x0, int y0);
  void CreateInputGroup(int x0, int y0);
  void CreateValuesGroup(int x0, int y0);
  // A drop-down list whose rows keep the order they are added in.
  ComboBox* UnsortedBox(int x, int y, int width, int height, int id);
  // Configures the open port, checks the identity and reads everything back;
  // false when the port is to be closed again.
  bool ReachTransmitter();
  void ShowMeasurement(const Measurement& measurement);
  // A reading for the trend; none: missed.
  void Record(const std::optional<Measurement>& measurement);
  // Writes the selected row's value (row + valueOfRowZero) with `write`.
  void WriteSelection(ComboBox* box, bool (Transmitter::*write)(uint16_t), int valueOfRowZero = 0);
  // How far a connection got.
  enum class Reach { kNotOpened, kOpened, kReached };
  // What became of the line connected last.
  enum class LineState {
    kNone,       // none is, or the transmitter did not answer
    kConnected,  // open, the transmitter reached
    kGone,       // a COM port whose device went away, awaited again
  };
  // Opens the chosen line and reaches the transmitter through it; the
  // fields are cleared unless it was reached.
  Reach ConnectChosen();
  // The ports read again; a connected port that has gone is given up, one
  // that has gone and is listed again connected again.
  void DeviceChanged();
  void PortGone();
  // The state, and the caption that tells it.
  void ShowLineState(LineState state);
  void ClearIdentity();
  // The resistance and the temperature, as when nothing was measured.
  void ClearMeasurement();
  // Why the line behind the network could not be connected, with its name.
  void ShowConnectFailure(const std::string& name, const LineAddress& address);
  // What the read-back found of the sensor: its catalogue row, or none and
  // the curve fitted back from a table of no catalogue entry.
  void ShowSensor(const ReadBackValues& values);
  // The fitted-back curve of the transmitter's table, else IEC 60751's at
  // the selected platinum row's R0, over the platinum range.
  SensorMatchStart MatchStart() const;

  PortComboBox* portBox;
  ValueDisplay* deviceDisplay;
  ValueDisplay* firmwareDisplay;
  ValueDisplay* serialDisplay;
  AddressComboBox* addressBox;
  BaudComboBox* baudBox;
  ParityComboBox* parityBox;
  ComboBox* wiringBox;
  ComboBox* sensorBox;
  ComboBox* filterBox;
  ValueDisplay* resistanceDisplay;
  ValueDisplay* temperatureDisplay;
  CheckBox* readCheck;
  HBRUSH faultBrush;
  std::unique_ptr<Transmitter> transmitter;
  std::unique_ptr<SensorCatalogue> catalogue;
  CommSettings commSettings;
  UINT_PTR pollTimer = 0;
  uint32_t faultFlags = 0;
  TrendRing readings;
  TrendWindow* trendWindow = nullptr;  // in the ring of children while open
  // The transmitter's table, when the last read-back found one of no
  // catalogue entry.
  std::optional<TableRecognition> recognition;
  bool sensorMatchOpen = false;
  LineState lineState = LineState::kNone;
  // The COM port of the line chosen last, as the caption names it; empty
  // for a line behind the network.
  std::string serialPort;
};
