// The controls with which the tool shows values and offers choices: a
// read-only value field, and combo boxes whose lists fill themselves.
#pragma once

#include <cstdint>

#include "framework/list_box.h"

// The window's text: the integer text of `value` ("-1", "2147483647").
void SetWindowInt(HWND window, int32_t value);
// The window's text: the fixed-point text of `value` with `decimals` decimals.
void SetWindowReal(HWND window, int decimals, float value);

// A sunken, right-aligned field that shows a value.
class ValueDisplay : public StaticText {
 public:
  ValueDisplay(WindowObject* parent, const char* text, int x, int y, int width, int height);

  void ShowInt(int32_t value) { SetWindowInt(handle, value); }
  void ShowReal(int decimals, float value) { SetWindowReal(handle, decimals, value); }
  // The firmware version: high byte and low byte in hexadecimal ("1.05").
  void ShowVersion(uint16_t version);
};

// Rows 0-246: the slave addresses 1-247.
class AddressComboBox : public ComboBox {
 public:
  using ComboBox::ComboBox;
  void PrepareWindow() override;
};

// Rows 0-7: the rates of BaudRateTable, by baud index.
class BaudComboBox : public ComboBox {
 public:
  using ComboBox::ComboBox;
  void PrepareWindow() override;
};

// Rows 0-3: "None", "Odd", "Even", "Mark", by parity index.
class ParityComboBox : public ComboBox {
 public:
  using ComboBox::ComboBox;
  void PrepareWindow() override;
};
