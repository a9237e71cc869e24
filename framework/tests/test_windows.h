// Window objects that record what reaches them, for the framework's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"

// What the recording objects saw, in order: "name:event".
std::vector<std::string>& Journal();
void ClearJournal();

struct Notice {
  std::string name;
  UINT message = 0;
  WPARAM wParam = 0;
  int id = 0;
};

// A Window that records notices, commands, closing and its end.
class ProbeWindow : public Window {
 public:
  ProbeWindow(WindowObject* parent, const char* name) : Window(parent, name), name(name) {}

  void HandleChildNotice(Message& message, int id) override {
    notices.push_back({name, message.message, message.wParam, id});
    Window::HandleChildNotice(message, id);
  }
  void HandleCommand(Message& message, int id) override {
    Journal().push_back(name + ":command " + std::to_string(id));
    Window::HandleCommand(message, id);
  }
  void HandleDestroyMsg(Message& message) override {
    Journal().push_back(name + ":WM_DESTROY");
    Window::HandleDestroyMsg(message);
  }
  bool MayClose() override { return mayClose && Window::MayClose(); }
  void PrepareWindow() override {
    ++prepared;
    Window::PrepareWindow();
  }
  void Teardown() override {
    Journal().push_back(name + ":teardown");
    Window::Teardown();
  }

  std::string name;
  bool mayClose = true;
  int prepared = 0;
  std::vector<Notice> notices;

 protected:
  ~ProbeWindow() override { Journal().push_back(name + ":deleted"); }
};

// A push button bound to an object by subclassing.
class ProbeButton : public ProbeWindow {
 public:
  ProbeButton(WindowObject* parent, const char* name, int controlId, int left = 10)
      : ProbeWindow(parent, name) {
    style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    id = controlId;
    x = left;
    y = 10;
    width = 80;
    height = 24;
  }
  const char* ClassName() const override { return "Button"; }
  bool EnsureClassRegistered() override { return true; }
  void Dispatch(Message& message) override {
    if (message.message == WM_KEYDOWN) Journal().push_back(name + ":WM_KEYDOWN");
    ProbeWindow::Dispatch(message);
  }
};

// An application whose main window `makeMain` builds (a ProbeWindow
// "main" by default). C++ reaches no derived MakeMainWindow from a base
// constructor, so the tests vary the window, not the class.
class ProbeApplication : public Application {
 public:
  explicit ProbeApplication(std::function<Window*()> makeMain = nullptr)
      : Application("Probe", DeferStart()), makeMain(std::move(makeMain)) {
    StartInstance();
  }
  void MakeMainWindow() override {
    mainWindow = makeMain ? makeMain() : new ProbeWindow(nullptr, "main");
  }
  bool DoIdleWork() override {
    ++idleCalls;
    return false;
  }

  template <typename T = ProbeWindow>
  T* Main() const {
    return static_cast<T*>(mainWindow);
  }
  std::function<Window*()> makeMain;
  int idleCalls = 0;
};

// A dialog that, once initialised, runs a script: the user's actions,
// posted so that the dialog manager's loop carries them out.
class ScriptedDialog : public Dialog {
 public:
  ScriptedDialog(WindowObject* parent, const char* name,
                 std::function<void(ScriptedDialog&)> script)
      : Dialog(parent, name), script(std::move(script)) {}
  void HandleInitDialogMsg(Message& message) override {
    Dialog::HandleInitDialogMsg(message);
    Journal().push_back("dialog:init");
    if (script) script(*this);
  }
  void HandleOk(Message& message) override {
    Journal().push_back("dialog:ok");
    Dialog::HandleOk(message);
  }
  void HandleCancel(Message& message) override {
    Journal().push_back("dialog:cancel");
    Dialog::HandleCancel(message);
  }
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    PostMessageA(handle, message, wParam, lParam);
  }
  HWND Item(int id) const { return GetDlgItem(handle, id); }

  std::function<void(ScriptedDialog&)> script;

 protected:
  ~ScriptedDialog() override { Journal().push_back("dialog:deleted"); }
};

// Bound to a dialog control that does not exist: its creation fails.
class UncreatableWindow : public ProbeWindow {
 public:
  UncreatableWindow() : ProbeWindow(nullptr, "uncreatable") { SetFlags(BoundFromTemplate); }
};

// Takes whatever is queued for this thread without dispatching it (but
// paints); returns how many messages with this number were there.
int DrainQueue(UINT message);
