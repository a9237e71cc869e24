// The standard controls: thin objects over the system control classes.
//
//   Control      base of the system-class windows; no class of its own
//   GroupBox     "Button", BS_GROUPBOX
//   Button       "Button", BS_PUSHBUTTON
//   CheckBox     "Button", BS_AUTOCHECKBOX
//   StaticText   "Static", SS_LEFT
//   Edit         "Edit", of a dialog template only
//   ListBox      "Listbox"  (list_box.h)
//   ComboBox     "Combobox" (list_box.h)
//
// Each is created with CreateWindowExA, or found in a dialog by its id, and
// bound by subclassing; its own window procedure draws and does the default
// behaviour. Operations send one message each and return what it returns.
#pragma once

#include <cstdint>

#include "framework/window.h"

class Control : public Window {
 public:
  Control(WindowObject* parent, const char* text, int x, int y, int width, int height, int id);
  Control(WindowObject* parent, int id, FromTemplate);

  // The system classes exist already.
  bool EnsureClassRegistered() override;
  // Every concrete control names its system class.
  const char* ClassName() const override;
  // The control's own procedure paints.
  void HandlePaintMsg(Message& message) override;

  // A disabled control takes no input (EnableWindow).
  void Enable(bool enabled) { EnableWindow(handle, enabled ? TRUE : FALSE); }
  bool IsEnabled() const { return IsWindowEnabled(handle) != FALSE; }
};

class GroupBox : public Control {
 public:
  GroupBox(WindowObject* parent, const char* text, int x, int y, int width, int height, int id);
  const char* ClassName() const override;
};

class Button : public Control {
 public:
  Button(WindowObject* parent, const char* text, int x, int y, int width, int height, int id);
  Button(WindowObject* parent, int id, FromTemplate);
  const char* ClassName() const override;
};

class CheckBox : public Button {
 public:
  CheckBox(WindowObject* parent, const char* text, int x, int y, int width, int height, int id);

  // 0 clear, 1 set (BM_GETCHECK).
  LRESULT GetCheck() const { return SendMessageA(handle, BM_GETCHECK, 0, 0); }
  void SetCheck(WPARAM state) { SendMessageA(handle, BM_SETCHECK, state, 0); }

  // Its part: the 32-bit check state.
  uint32_t ExchangeData(void* part, int direction) override;
};

class StaticText : public Control {
 public:
  StaticText(WindowObject* parent, const char* text, int x, int y, int width, int height, int id,
             int32_t textLength);
  StaticText(WindowObject* parent, int id, int32_t textLength, FromTemplate);

  const char* ClassName() const override;

  int GetText(char* buffer, int size) const { return GetWindowTextA(handle, buffer, size); }
  void SetText(const char* text) { SetWindowTextA(handle, text); }
  void ClearText() { SetWindowTextA(handle, ""); }

  // Its part: the text, `textLength` bytes with the terminator.
  uint32_t ExchangeData(void* part, int direction) override;

 protected:
  int32_t textLength;
};

class Edit : public Control {
 public:
  Edit(WindowObject* parent, int id, FromTemplate);

  const char* ClassName() const override;

  // Without the terminator (WM_GETTEXTLENGTH).
  int GetTextLength() const { return GetWindowTextLengthA(handle); }
  int GetText(char* buffer, int size) const { return GetWindowTextA(handle, buffer, size); }
  // The edit tells its parent EN_CHANGE.
  void SetText(const char* text) { SetWindowTextA(handle, text); }
};
