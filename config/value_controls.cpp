#include "config/value_controls.h"

#include "texts/number_text.h"
#include "texts/ui_texts.h"
#include "transmitter/comm_settings.h"

namespace {

constexpr uint32_t kValueDisplayStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_RIGHT;  // 0x50020002
constexpr uint32_t kValueDisplayExStyle = WS_EX_CLIENTEDGE;
constexpr int kNoId = 0;

// Rows are inserted at the end, so a sorted box keeps them in order.
void InsertInt(ComboBox& box, int32_t value) {
  char text[kIntTextSize];
  FormatInt(text, value);
  box.InsertString(text, kAtTheEnd);
}

}  // namespace

void SetWindowInt(HWND window, int32_t value) {
  char text[kIntTextSize];
  FormatInt(text, value);
  SetWindowTextA(window, text);
}

void SetWindowReal(HWND window, int decimals, float value) {
  char text[kRealTextSize];
  FormatReal(text, decimals, value);
  SetWindowTextA(window, text);
}

ValueDisplay::ValueDisplay(WindowObject* parent, const char* text, int x, int y, int width,
                           int height)
    : StaticText(parent, text, x, y, width, height, kNoId, kNoExchangeText) {
  style = kValueDisplayStyle;
  exStyle = kValueDisplayExStyle;
}

void ValueDisplay::ShowVersion(uint16_t version) {
  char text[kVersionTextSize];
  FormatVersion(text, version);
  SetWindowTextA(handle, text);
}

// The lists only fill themselves: with no exchange text the inherited
// preparation would have nothing to do.
void AddressComboBox::PrepareWindow() {
  for (int32_t address = kMinSlaveAddress; address <= kMaxSlaveAddress; ++address) {
    InsertInt(*this, address);
  }
}

void BaudComboBox::PrepareWindow() {
  for (uint32_t rate : BaudRateTable)
    InsertInt(*this, int32_t(rate));
}

void ParityComboBox::PrepareWindow() {
  for (const char* name : ui::kParityNames)
    InsertString(name, kAtTheEnd);
}
