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

// The main window's caption while the chosen COM port has gone: the
// application's name, the separator, the port and the suffix.
constexpr char kCaptionSeparator[] = " – ";
constexpr char kPortGoneSuffix[] = " odpojen";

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

// The sensor matching dialog, opened from the main window's system menu:
// a calibrated sensor's own curve made into the transmitter's table. Its
// caption and labels are in its template (resources/zv3config.rc).
constexpr char kMatchMenuItem[] = "Přizpůsobení čidla…";
// The edits' names, by the curve's and range's order in the dialog.
constexpr const char* kMatchValueNames[] = {"R0", "A", "B", "C", "od", "do"};
// printf formats: the fit, and why a curve or range is refused.
constexpr char kMatchFit[] = "Chyba tabulky: %.3f °C (stupeň %d)";
constexpr char kMatchNotANumber[] = "Hodnota %s není číslo.";
constexpr char kMatchR0Outside[] = "R0 %g Ohm je mimo rozsah %g až %g Ohm.";
// A, B or C.
constexpr char kMatchConstantOutside[] = "%s %g je mimo rozsah %g až %g.";
constexpr char kMatchRangeOutside[] = "Rozsah %g až %g °C není v rozsahu čidla %s, %d až %d °C.";
constexpr char kMatchRangeOrder[] = "Začátek rozsahu %g °C není pod jeho koncem %g °C.";
constexpr char kMatchNotRising[] = "Odpor čidla v rozsahu neroste s teplotou (u %g °C).";
constexpr char kMatchTableError[] = "Chyba tabulky %.3f °C je větší než dovolených %g °C.";
// A change the transmitter did not take, and the step it refused.
constexpr char kMatchWriteFailed[] = "Čidlo nebylo zapsáno: převodník nepřijal %s.";
constexpr char kMatchStepUnlock[] = "odemčení";
constexpr char kMatchStepRange[] = "rozsah";
constexpr char kMatchStepTable[] = "tabulku";
constexpr char kMatchStepCode[] = "kód čidla";
}  // namespace ui
