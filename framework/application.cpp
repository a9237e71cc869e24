/*
 * Creates the main window and runs the message loop until WM_QUIT arrives. Each message is offered
 * to PreTranslate first and dispatched only if nothing there takes it; idle work runs when the
 * queue is empty.
 */
#include "framework/application.h"

#include "framework/framework.h"

// While this constructor runs, calls reach Application's own MakeMainWindow, not a derived
// class's. The DeferStart constructor leaves StartInstance to be called later.
Application::Application(const char* name) : Application(name, DeferStart()) { StartInstance(); }

Application::Application(const char* name, DeferStart) : name(name) { theApplication = this; }

Application::~Application() {
  // A newer Application may have registered itself since; its entry is kept.
  if (theApplication == this) theApplication = nullptr;
}

void Application::StartInstance() {
  MakeMainWindow();
  mainWindow = static_cast<Window*>(CreateOrDiscard(mainWindow));
  if (mainWindow != nullptr) mainWindow->Show(SW_SHOWNORMAL);
}

void Application::MakeMainWindow() { mainWindow = new Window(nullptr, name); }

bool Application::DoIdleWork() { return false; }

bool Application::MayQuit() { return mainWindow == nullptr || mainWindow->MayClose(); }

WindowObject* Application::CreateOrDiscard(WindowObject* window) {
  if (window == nullptr) return nullptr;
  if (window->CreateHandle()) return window;
  // Read before Destroy, after which the window is not touched again.
  discarded = window->Failure();
  window->Destroy();
  return nullptr;
}

INT_PTR Application::RunDialog(Dialog* dialog) {
  if (dialog == nullptr) return IDCANCEL;
  const INT_PTR code = dialog->RunModal();
  dialog->Destroy();
  return code;
}

void Application::Run() {
  if (mainWindow == nullptr) return;
  MSG message;
  do {
    // Sleeps only when the queue is empty and the idle work returns false; true keeps the loop
    // turning.
    if (!PumpOneMessage(message) && !DoIdleWork()) WaitMessage();
  } while (!quitReceived);
}

bool Application::PumpOneMessage(MSG& message) {
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    quitReceived = true;
  } else if (!PreTranslate(message)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

bool Application::PreTranslate(MSG& message) {
  // The first taker ends the search: MDI keys, then accelerators, then dialog keys. A message
  // taken here must not be dispatched again.
  if (mdiClient != nullptr && mdiClient->Handle() != nullptr &&
      TranslateMDISysAccel(mdiClient->Handle(), &message)) {
    return true;
  }
  if (mainWindow != nullptr && mainWindow->Handle() != nullptr && accelerators != nullptr &&
      TranslateAcceleratorA(mainWindow->Handle(), accelerators, &message)) {
    return true;
  }
  return keyboardWindow != nullptr && keyboardWindow->Handle() != nullptr &&
         IsDialogMessageA(keyboardWindow->Handle(), &message);
}
