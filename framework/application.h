// Application: the one object that owns the main window and runs the
// message loop.
#pragma once

#include "framework/dialog.h"
#include "framework/win32.h"
#include "framework/window.h"

class Application {
 public:
  // Builds, creates and shows the main window (MakeMainWindow of this
  // class: a plain Window titled `name`). `name` must outlive the object.
  explicit Application(const char* name);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  virtual void StartInstance();
  virtual void MakeMainWindow();
  // Work to do while the queue is empty; false: none, wait for a message.
  virtual bool DoIdleWork();
  virtual bool MayQuit();

  // Pumps messages until WM_QUIT; returns at once without a main window.
  void Run();
  bool PumpOneMessage(MSG& message);
  bool PreTranslate(MSG& message);
  void SetKeyboardWindow(WindowObject* window) { keyboardWindow = window; }
  // CreateHandle on `window`; when it fails the object is destroyed, the
  // result is null, and DiscardedFailure says why.
  WindowObject* CreateOrDiscard(WindowObject* window);
  // Why the last window CreateOrDiscard destroyed had none: after a start
  // without a main window, why it could not be made.
  const CreateFailure& DiscardedFailure() const { return discarded; }
  // Runs `dialog` modally and destroys it, whatever happened: 1 after OK,
  // 2 after Cancel (and for no dialog), -1 when it could not be shown.
  INT_PTR RunDialog(Dialog* dialog);

  const char* Name() const { return name; }
  Window* MainWindow() const { return mainWindow; }
  WindowObject* KeyboardWindow() const { return keyboardWindow; }
  // The main window's teardown says it is gone.
  void ClearMainWindow() { mainWindow = nullptr; }

 protected:
  // For derived classes: C++ does not reach a derived MakeMainWindow from
  // the base constructor, so a derived class builds its state and then calls
  // StartInstance at the end of its own constructor.
  struct DeferStart {};
  Application(const char* name, DeferStart);

  const char* name = nullptr;
  Window* mainWindow = nullptr;
  WindowObject* keyboardWindow = nullptr;
  // The loop's translation steps for an MDI client and an accelerator
  // table; nothing in this program sets them, so they stay null.
  WindowObject* mdiClient = nullptr;
  HACCEL accelerators = nullptr;
  bool quitReceived = false;
  CreateFailure discarded;
};
