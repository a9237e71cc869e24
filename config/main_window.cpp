// The main window's construction, layout, lists and teardown.
#include "config/main_window.h"

#include "config/colours.h"
#include "config/trend_window.h"
#include "framework/application.h"
#include "framework/framework.h"
#include "resource_ids.h"
#include "texts/number_text.h"
#include "texts/ui_texts.h"

using namespace main_window;

namespace {

// A window of fixed size, without a maximise box; outer size in pixels.
constexpr uint32_t kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // 0x00CA0000
// The rightmost group ends at 430 + 200 = 630 and the groups' bottom is at 90 + 150 = 240, which
// leaves 16 and 38 pixels for the frame, the caption and the margin. Moving or widening a group
// may need these changed as well.
constexpr int kMainWindowWidth = 646;
constexpr int kMainWindowHeight = 278;

constexpr int kNoId = 0;
// Row n of the filter list is n seconds, so the count is one more than the longest filter time.
constexpr int kFilterSecondsCount = 31;  // 0 ... 30

// The groups' origins, and where their controls sit from the origin.
constexpr int kGroupTop = 90;
// Each origin is the previous group's right edge plus 10: 10 + 170 + 10 = 190, and 190 + 230 + 10
// = 430. The widths are constants inside the Create functions, so a change there has to be carried
// over to here.
constexpr int kCommGroupLeft = 10, kInputGroupLeft = 190, kValuesGroupLeft = 430;
constexpr int kGroupHeight = 150;
constexpr int kLabelLeft = 10;
constexpr int kRowStep = 30;
constexpr int kLabelTop = 27, kBoxTop = 25;
constexpr int kValuesRowStep = 25;
constexpr int kListHeight = 200;  // a combo box with its dropped-down list
constexpr int kRowHeight = 20;

}  // namespace

// Makes the control objects and the data behind them; the lists are filled later, in
// PrepareWindow, which reads the catalogue made here.
MainWindow::MainWindow(const char* title, std::vector<LineEntry> lines) : Window(nullptr, title) {
  style = kMainWindowStyle;
  width = kMainWindowWidth;
  height = kMainWindowHeight;
  CreateDeviceRow(std::move(lines));
  CreateCommGroup(kCommGroupLeft, kGroupTop);
  CreateInputGroup(kInputGroupLeft, kGroupTop);
  CreateValuesGroup(kValuesGroupLeft, kGroupTop);
  faultBrush = CreateSolidBrush(kFaultRed);
  transmitter = std::make_unique<Transmitter>();
  catalogue = std::make_unique<SensorCatalogue>();
  commSettings = kDefaultCommSettings;
  SetFlags(KeyboardNavigation);
}

// The timer is killed while `handle` still names the window, hence before the base's teardown.
// Setting `pollTimer` to 0 makes a second call skip this step.
void MainWindow::Teardown() {
  if (pollTimer != 0) {
    KillTimer(handle, kPollTimerId);
    pollTimer = 0;
  }
  Window::Teardown();
}

// After the window and the controls are gone.
MainWindow::~MainWindow() {
  // CtlColorStatic lends this brush to Windows for painting, so it has to last as long as the
  // fields do. The grey brush is a stock object and needs no deleting.
  DeleteObject(faultBrush);
  transmitter.reset();  // closes any open port
  catalogue.reset();
}

// The controls get this window as their parent and are reached through its children afterwards, as
// PrepareWindow does to set the font. Pointers are kept only for those that are read or changed
// later.
void MainWindow::CreateDeviceRow(std::vector<LineEntry> lines) {
  new StaticText(this, ui::kPortLabel, 463, 14, 35, 18, kNoId, kNoExchangeText);
  portBox = new PortComboBox(this, 508, 10, 80, 160, kPortBox, std::move(lines));
  new Button(this, ui::kCommSettingsButton, 598, 10, 32, 24, kCommSettingsButton);
  new StaticText(this, ui::kDeviceLabel, 10, 12, 90, 18, kNoId, kNoExchangeText);
  deviceDisplay = new ValueDisplay(this, "", 110, 10, 100, 20);
  new StaticText(this, ui::kFirmwareLabel, 10, 37, 90, 18, kNoId, kNoExchangeText);
  firmwareDisplay = new ValueDisplay(this, "", 110, 35, 100, 20);
  new StaticText(this, ui::kSerialLabel, 10, 62, 90, 18, kNoId, kNoExchangeText);
  serialDisplay = new ValueDisplay(this, "", 110, 60, 100, 20);
}

// Row n lies n * kRowStep below the first. The third box starts at 25 + 60 = 85 and is 20 high
// when closed, so it ends at 105, above the restart button at 118; the button ends at 140, inside
// the group's 150.
void MainWindow::CreateCommGroup(int x0, int y0) {
  constexpr int kWidth = 170, kLabelWidth = 65, kBoxLeft = 85, kBoxWidth = 75;
  const int label = x0 + kLabelLeft, box = x0 + kBoxLeft;
  new GroupBox(this, ui::kCommGroup, x0, y0, kWidth, kGroupHeight, kNoId);
  new StaticText(this, ui::kAddressLabel, label, y0 + kLabelTop, kLabelWidth, kRowHeight, kNoId,
                 kNoExchangeText);
  addressBox = new AddressComboBox(this, box, y0 + kBoxTop, kBoxWidth, kListHeight, kAddressBox,
                                   kNoExchangeText, false);
  new StaticText(this, ui::kBaudLabel, label, y0 + kLabelTop + kRowStep, kLabelWidth, kRowHeight,
                 kNoId, kNoExchangeText);
  baudBox = new BaudComboBox(this, box, y0 + kBoxTop + kRowStep, kBoxWidth, kListHeight, kBaudBox,
                             kNoExchangeText, false);
  new StaticText(this, ui::kParityLabel, label, y0 + kLabelTop + 2 * kRowStep, kLabelWidth,
                 kRowHeight, kNoId, kNoExchangeText);
  parityBox = new ParityComboBox(this, box, y0 + kBoxTop + 2 * kRowStep, kBoxWidth, kListHeight,
                                 kParityBox, kNoExchangeText, false);
  constexpr int kRestartTop = 118, kRestartWidth = 150, kRestartHeight = 22;
  new Button(this, ui::kRestartButton, label, y0 + kRestartTop, kRestartWidth, kRestartHeight,
             kRestartButton);
}

// All three lists are made by UnsortedBox, since their rows are told apart by index. The boxes
// reach 90 + 130 = 220 of the group's 230 pixels.
void MainWindow::CreateInputGroup(int x0, int y0) {
  constexpr int kWidth = 230, kLabelWidth = 70, kBoxLeft = 90, kBoxWidth = 130, kFilterWidth = 80;
  const int label = x0 + kLabelLeft, box = x0 + kBoxLeft;
  new GroupBox(this, ui::kInputGroup, x0, y0, kWidth, kGroupHeight, kNoId);
  new StaticText(this, ui::kWiringLabel, label, y0 + kLabelTop, kLabelWidth, kRowHeight, kNoId,
                 kNoExchangeText);
  wiringBox = UnsortedBox(box, y0 + kBoxTop, kBoxWidth, kListHeight, kWiringBox);
  new StaticText(this, ui::kSensorLabel, label, y0 + kLabelTop + kRowStep, kLabelWidth, kRowHeight,
                 kNoId, kNoExchangeText);
  sensorBox = UnsortedBox(box, y0 + kBoxTop + kRowStep, kBoxWidth, kListHeight, kSensorBox);
  new StaticText(this, ui::kFilterLabel, label, y0 + kLabelTop + 2 * kRowStep, kLabelWidth,
                 kRowHeight, kNoId, kNoExchangeText);
  filterBox = UnsortedBox(box, y0 + kBoxTop + 2 * kRowStep, kFilterWidth, kListHeight, kFilterBox);
}

// The rows are closer here than in the other groups, 25 pixels instead of 30. The two displays are
// given no id, so CtlColorStatic depends on the pointers stored here.
void MainWindow::CreateValuesGroup(int x0, int y0) {
  constexpr int kWidth = 200, kLabelWidth = 90, kLabelHeight = 18, kFieldLeft = 110;
  constexpr int kFieldWidth = 80, kCheckTop = 120, kCheckWidth = 70;
  const int label = x0 + kLabelLeft, field = x0 + kFieldLeft;
  new GroupBox(this, ui::kValuesGroup, x0, y0, kWidth, kGroupHeight, kNoId);
  new StaticText(this, ui::kResistanceLabel, label, y0 + kLabelTop, kLabelWidth, kLabelHeight,
                 kNoId, kNoExchangeText);
  resistanceDisplay = new ValueDisplay(this, "", field, y0 + kBoxTop, kFieldWidth, kRowHeight);
  new StaticText(this, ui::kTemperatureLabel, label, y0 + kLabelTop + kValuesRowStep, kLabelWidth,
                 kLabelHeight, kNoId, kNoExchangeText);
  temperatureDisplay =
      new ValueDisplay(this, "", field, y0 + kBoxTop + kValuesRowStep, kFieldWidth, kRowHeight);
  readCheck = new CheckBox(this, ui::kReadCheck, label, y0 + kCheckTop, kCheckWidth, kRowHeight,
                           kReadCheck);
}

// With CBS_SORT the filter's rows would run "0", "1", "10", "11", and row 2 would mean 10 seconds
// instead of 2.
ComboBox* MainWindow::UnsortedBox(int x, int y, int width, int height, int id) {
  ComboBox* box = new ComboBox(this, x, y, width, height, id, kNoExchangeText, false);
  // Before its window exists: rows keep the order AddString adds them in,
  // so a row's index is its value.
  box->RemoveStyle(CBS_SORT);
  return box;
}

// The base fills the structure first, so that the icon and the background set here are the ones
// that stay.
void MainWindow::FillClassInfo(WNDCLASSA& info) {
  Window::FillClassInfo(info);
  info.hIcon = LoadIconA(ModuleInstance(), MAKEINTRESOURCEA(ZV3_ICON_APPLICATION));
  info.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
}

// Runs the base's part first, then sets the font, fills the lists and extends the system menu, for
// which the window's handle must exist.
void MainWindow::PrepareWindow() {
  Window::PrepareWindow();
  // In the system font "Výrobní číslo:" and the units of the value labels
  // wrap out of their 90 pixels; the standard GUI font keeps every label
  // whole on its line.
  const auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  ForEachChild([font](WindowObject* control) { control->SetFont(font); });
  portBox->FitListWidth();
  for (const char* name : ui::kWiringNames)
    wiringBox->AddString(name);
  // The row of a sensor is its place in the order ForEach visits the catalogue, so a change of
  // that order changes what a row means.
  catalogue->ForEach([this](const SensorType& sensor) { sensorBox->AddString(sensor.Name()); });
  for (int seconds = 0; seconds < kFilterSecondsCount; ++seconds) {
    char text[kIntTextSize];
    FormatInt(text, seconds);
    filterBox->AddString(text);
  }
  // The layout is fixed; the trend has a window of its own.
  const HMENU menu = GetSystemMenu(handle, FALSE);
  // GetSystemMenu with FALSE gives this window a copy of the system menu that may be changed, so
  // the added items show in this window alone.
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kTrendCommand, ui::kTrendMenuItem);
  AppendMenuA(menu, MF_STRING, kSensorMatchCommand, ui::kMatchMenuItem);
}

// Commands other than the two added ones must reach the base, or moving, minimising and closing
// from the system menu would stop working. A result of 0 tells Windows that the command was
// handled.
void MainWindow::HandleSysCommandMsg(Message& message) {
  if (message.wParam == kTrendCommand) {
    OpenTrend();
    message.result = 0;
  } else if (message.wParam == kSensorMatchCommand) {
    OpenSensorMatch();
    message.result = 0;
  } else {
    Window::HandleSysCommandMsg(message);
  }
}

// A null `trendWindow` means that no trend is open, so there is at most one. The new window is
// given the pointer's address, as nothing in this function clears it when the trend closes.
void MainWindow::OpenTrend() {
  if (trendWindow == nullptr) {
    trendWindow = static_cast<TrendWindow*>(
        theApplication->CreateOrDiscard(new TrendWindow(this, readings, &trendWindow)));
    // Null when the window could not be created; the pointer then stays null and the next choice
    // of the menu item tries again.
    if (trendWindow != nullptr) trendWindow->Show(SW_SHOWNORMAL);
  } else {
    trendWindow->BringToFront();
  }
}

void MainWindow::Dispatch(Message& message) {
  switch (message.message) {
    // The timer's id is not looked at, so a second timer on this window would take a reading as
    // well.
    case WM_TIMER: UpdateMeasurement(); break;
    case WM_CTLCOLORSTATIC: CtlColorStatic(message); break;
    case WM_DEVICECHANGE:
      // Windows tells every top-level window when devices come and go; the
      // default answer (TRUE) lets a removal go ahead.
      DeviceChanged();
      Window::Dispatch(message);
      break;
    default: Window::Dispatch(message); break;
  }
}

// Chooses the colours by the field's bit in `faultFlags`. With the flags at 2, the resistance
// gives 1 & 2 = 0 and stays grey, while the temperature gives 2 & 2 = 2 and turns red; other
// static controls have the mask 0 and are always grey.
void MainWindow::CtlColorStatic(Message& message) {
  const auto control = reinterpret_cast<HWND>(message.lParam);
  // The value fields carry no id: they are told apart by their windows.
  const uint32_t mask = control == resistanceDisplay->Handle()    ? kResistanceFault
                        : control == temperatureDisplay->Handle() ? kTemperatureFault
                                                                  : 0;
  const auto context = reinterpret_cast<HDC>(message.wParam);
  if ((mask & faultFlags) != 0) {
    // SetBkColor colours only the ground behind the letters, and the brush returned as the result
    // fills the rest of the field, so both have to be the same red.
    SetBkColor(context, kFaultRed);
    SetTextColor(context, kFaultText);
    message.result = reinterpret_cast<LRESULT>(faultBrush);
  } else {
    SetBkColor(context, kLightGrey);
    message.result = LightGreyBrush();
  }
}
