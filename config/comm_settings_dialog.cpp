/*
 * Lets the user edit the communication settings in a grey dialog. PrepareWindow turns the settings
 * into selected rows, and HandleOk turns the rows back into settings; cancelling goes past
 * HandleOk, so the caller's settings stay as they were. GreyDialog supplies the colours and the
 * handling of Esc.
 */
#include "config/comm_settings_dialog.h"

#include "config/colours.h"
#include "resource_ids.h"

namespace {

// The value of the box's selected row (row + valueOfRowZero) into `value`;
// a box without a selection, or with a row past the `count` values, leaves
// `value` as it was.
void TakeRow(ComboBox& box, uint8_t& value, int count, int valueOfRowZero = 0) {
  // A negative row means no selection.
  const int row = box.GetSelIndex();
  if (row >= 0 && row < count) value = uint8_t(row + valueOfRowZero);
}

}  // namespace

void GreyDialog::Dispatch(Message& message) {
  switch (message.message) {
    case WM_CTLCOLORDLG: message.result = LightGreyBrush(); break;
    case WM_CTLCOLORSTATIC:
      // The brush fills the control, but the text is drawn on the background colour of the device
      // context, so both must be the same grey.
      SetBkColor(reinterpret_cast<HDC>(message.wParam), kLightGrey);
      message.result = LightGreyBrush();
      break;
    default: Dialog::Dispatch(message); break;
  }
}

void GreyDialog::HandleCommand(Message& message, int id) {
  if (id == IDCANCEL) {
    HandleCancel(message);
  } else {
    Dialog::HandleCommand(message, id);
  }
}

CommSettingsDialog::CommSettingsDialog(WindowObject* parent, CommSettings* settings)
    : GreyDialog(parent, MAKEINTRESOURCEA(ZV3_DIALOG_COMM_SETTINGS)),
      baudBox(new BaudComboBox(this, ZV3_COMM_BAUD, kNoExchangeText, FromTemplate())),
      parityBox(new ParityComboBox(this, ZV3_COMM_PARITY, kNoExchangeText, FromTemplate())),
      addressBox(new AddressComboBox(this, ZV3_COMM_ADDRESS, kNoExchangeText, FromTemplate())),
      settings(settings) {}

void CommSettingsDialog::PrepareWindow() {
  GreyDialog::PrepareWindow();
  if (settings == nullptr) return;
  baudBox->SetSelIndex(settings->baudIndex);
  // Baud and parity rows start at index 0.
  parityBox->SetSelIndex(settings->parityIndex);
  // Addresses start at 1 and rows at 0, so address 17 selects row 16; HandleOk adds the offset
  // again.
  addressBox->SetSelIndex(settings->address - 1);
}

void CommSettingsDialog::HandleOk(Message& message) {
  if (settings != nullptr) {
    TakeRow(*baudBox, settings->baudIndex, kBaudIndexCount);
    TakeRow(*parityBox, settings->parityIndex, kParityIndexCount);
    TakeRow(*addressBox, settings->address, kMaxSlaveAddress - kMinSlaveAddress + 1,
            kMinSlaveAddress);
  }
  GreyDialog::HandleOk(message);
}
