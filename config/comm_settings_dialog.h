// The "MODBUS RTU" dialog, in which the user chooses the baud rate, parity
// and slave address with which the tool reaches the transmitter.
#pragma once

#include "config/value_controls.h"
#include "framework/dialog.h"
#include "transmitter/comm_settings.h"

// A dialog in the light grey of the main window that cancels on Esc.
class GreyDialog : public Dialog {
 public:
  using Dialog::Dialog;
  void Dispatch(Message& message) override;
  // Esc sends IDCANCEL without a control: it cancels here instead of
  // climbing to the parent.
  void HandleCommand(Message& message, int id) override;
};

class CommSettingsDialog : public GreyDialog {
 public:
  // Edits `settings` in place, on OK only; null: nothing to show or keep.
  CommSettingsDialog(WindowObject* parent, CommSettings* settings);

  void PrepareWindow() override;
  void HandleOk(Message& message) override;

 private:
  BaudComboBox* baudBox;
  ParityComboBox* parityBox;
  AddressComboBox* addressBox;
  CommSettings* settings;
};
