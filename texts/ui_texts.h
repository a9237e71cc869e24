// The texts of the window tool's controls and messages, which zv3 shows
// too (the names of wirings and parities, the fault texts). The messages
// about a firmware file the tool cannot use are with their builder,
// config/firmware_message.cpp, which is compiled without the Windows-1250
// execution character set. Sources are UTF-8; the window tool is compiled
// with the Windows-1250 execution character set, so these are Windows-1250
// bytes in its executable.
#pragma once

namespace ui {
constexpr char kApplicationName[] = "ZV3 config";

constexpr char kPortLabel[] = "Port:";
constexpr char kCommSettingsButton[] = "...";
constexpr char kDeviceLabel[] = "Převodník:";
constexpr char kFirmwareLabel[] = "Firmware:";
constexpr char kSerialLabel[] = "Výrobní číslo:";

constexpr char kCommGroup[] = "Komunikace:";
constexpr char kAddressLabel[] = "Adresa:";
constexpr char kBaudLabel[] = "Rychlost:";
constexpr char kParityLabel[] = "Parita:";
constexpr char kRestartButton[] = "Restart";

constexpr char kInputGroup[] = "Vstup:";
constexpr char kWiringLabel[] = "Zapojení:";
constexpr char kSensorLabel[] = "Čidlo:";
constexpr char kFilterLabel[] = "Filtr [s]:";

constexpr char kValuesGroup[] = "Hodnoty:";
constexpr char kResistanceLabel[] = "Odpor [Ohm]:";
constexpr char kTemperatureLabel[] = "Teplota [°C]:";
constexpr char kReadCheck[] = "Číst";

// Wiring, by the transmitter's value.
constexpr const char* kWiringNames[] = {"Dvoudrát", "Třídrát", "Čtyřdrát"};
// Parity, by parity index.
constexpr const char* kParityNames[] = {"None", "Odd", "Even", "Mark"};

// Shown instead of a measured value that the transmitter marks as missing.
constexpr char kResistanceFault[] = "Porucha";
constexpr char kTemperatureFault[] = "Neplatná";

constexpr char kNotCompatible[] = "Převodník není kompatibilní s tímto nástrojem.";

// The trend window, opened from the main window's system menu.
constexpr char kTrendMenuItem[] = "Průběh měření…";
constexpr char kTrendCaption[] = "Průběh měření";
constexpr char kTrendSpanLabel[] = "Rozsah:";
constexpr char kTrendSpanUnit[] = " min";
constexpr char kTrendSaveButton[] = "Uložit…";
constexpr char kTrendMin[] = "min";
constexpr char kTrendMax[] = "max";
constexpr char kTrendMean[] = "průměr";
constexpr char kTrendSaveTitle[] = "Uložit průběh měření";
constexpr char kTrendSaveFilter[] = "CSV (*.csv)\0*.csv\0";
constexpr char kTrendSaveFailed[] = "Soubor nelze zapsat:";
}  // namespace ui
