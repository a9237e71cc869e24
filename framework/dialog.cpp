#include "framework/dialog.h"

#include <cstring>

#include "framework/framework.h"
#include "framework/modal_loop.h"

namespace {

// Resource numbers have their high 16 bits clear.
bool IsName(const char* templateName) { return !IS_INTRESOURCE(templateName); }

}  // namespace

Dialog::Dialog(WindowObject* parent, const char* name) : WindowObject(parent) {
  if (IsName(name)) {
    char* copy = new char[std::strlen(name) + 1];
    std::strcpy(copy, name);
    templateName = copy;
  } else {
    templateName = name;
  }
}

Dialog::~Dialog() {
  if (IsName(templateName)) delete[] templateName;
}

// Not handled: the dialog manager does its default processing.
void Dialog::HandleDefault(Message& message) { message.result = 0; }

void Dialog::Dispatch(Message& message) {
  if (message.message == WM_INITDIALOG) {
    HandleInitDialogMsg(message);
  } else {
    WindowObject::Dispatch(message);
  }
}

void Dialog::HandleChildNotice(Message& message, int id) {
  switch (id) {
    case IDOK: HandleOk(message); break;
    case IDCANCEL: HandleCancel(message); break;
    default: WindowObject::HandleChildNotice(message, id); break;
  }
}

HWND Dialog::ParentHandle() const { return parent != nullptr ? parent->Handle() : nullptr; }

bool Dialog::CreateHandle() {
  // Without a procedure of its own the dialog could never be ended.
  if (instanceProc == nullptr) return false;
  // The message loop gives a modeless dialog its dialog keys.
  SetFlags(KeyboardNavigation);
  handle = CreateDialogParamA(ModuleInstance(), templateName, ParentHandle(),
                              reinterpret_cast<DLGPROC>(instanceProc), initParam);
  return handle != nullptr;
}

void Dialog::HandleCloseMsg(Message& message) { HandleCancel(message); }

// A dialog procedure's result says whether it handled the message: 0 leaves
// the answer to the dialog manager, which lets the session end; 1 marks it
// handled with the message result 0, which refuses.
void Dialog::HandleQueryEndSessionMsg(Message& message) {
  message.result = ClosingAllowed() ? 0 : 1;
}

void Dialog::HandleInitDialogMsg(Message& message) {
  handle = message.window;
  PrepareWindow();
  // The result stays 1: the dialog manager focuses the first control.
}

void Dialog::HandleOk(Message&) {
  if (!isModal) {
    TryClose();
  } else if (MayClose()) {
    ExchangeChildData(ExchangeCollect);
    EndModal(IDOK);
  }
}

void Dialog::HandleCancel(Message&) {
  if (isModal) {
    EndModal(IDCANCEL);
  } else {
    TryClose();
  }
}

INT_PTR Dialog::RunModal() {
  isModal = true;
  if (instanceProc == nullptr) return kNotShown;
  // Neither the dialog nor its owners may go while the loop runs: the
  // caller goes on with them, and RunDialog destroys the dialog.
  ModalLoop loop(this);
  return DialogBoxParamA(ModuleInstance(), templateName, ParentHandle(),
                         reinterpret_cast<DLGPROC>(instanceProc), initParam);
}

void Dialog::EndModal(INT_PTR code) { EndDialog(handle, code); }
