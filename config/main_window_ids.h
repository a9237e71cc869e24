// Where the main window's controls are: the ids of those that have one, and
// the place in creation order of the value fields, which have none. Shared
// with the programs that work the tool from outside.
#pragma once

namespace main_window {
// Control ids.
constexpr int kPortBox = 101;
constexpr int kCommSettingsButton = 102;
constexpr int kAddressBox = 105;
constexpr int kBaudBox = 106;
constexpr int kParityBox = 107;
constexpr int kRestartButton = 108;
constexpr int kWiringBox = 109;
constexpr int kSensorBox = 110;
constexpr int kFilterBox = 111;
constexpr int kReadCheck = 112;

// The system menu's item that opens the trend window (WM_SYSCOMMAND).
constexpr unsigned kTrendCommand = 0x0100;
// The item after it, which opens the sensor matching dialog.
constexpr unsigned kSensorMatchCommand = 0x0110;

// Value fields, by their place among the window's controls.
constexpr int kDeviceDisplayPlace = 4;
constexpr int kFirmwareDisplayPlace = 6;
constexpr int kSerialDisplayPlace = 8;
constexpr int kResistanceDisplayPlace = 26;
constexpr int kTemperatureDisplayPlace = 28;
}  // namespace main_window
