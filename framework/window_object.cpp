/*
 * Gives each Win32 window an object whose virtual handlers receive its messages, and keeps those
 * objects in a tree where a parent destroys its children. A message enters at Receive and goes
 * through Dispatch to a handler; what no case claims ends in HandleDefault, which a derived class
 * has to supply. Commands climb from parent to parent, while a control's notification is offered
 * to the control's own object before its parent handles it by id. WM_CLOSE and the exit command
 * meet in TryClose, which asks ClosingAllowed and then deletes the object, so a handler may return
 * into an object that is gone.
 */
#include "framework/window_object.h"

#include "framework/application.h"
#include "framework/framework.h"
#include "framework/instance_proc.h"
#include "framework/modal_loop.h"
#include "runtime/run_time_error.h"

namespace {
constexpr char kFrameworkClassName[] = "FrameworkWindow";
}

// Receive answers objectPtrMessage with its object's address, so the window's current procedure is
// asked directly.
WindowObject* ObjectFromHandle(HWND window) {
  if (window == nullptr || objectPtrMessage == 0) return nullptr;
  const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
  if (procedure == nullptr) return nullptr;
  // Straight to the procedure, not through the queue. Any procedure but an
  // instance procedure leaves the message to default processing: 0.
  return reinterpret_cast<WindowObject*>(
      CallWindowProcA(procedure, window, objectPtrMessage, 0, 0));
}

// A missing instance procedure is only recorded here; the object stays in the ring, and
// Window::CreateHandle later refuses to make a window for it.
WindowObject::WindowObject(WindowObject* parent) : parent(parent) {
  InitFramework();
  if (parent != nullptr) parent->AddChild(this);
  instanceProc = AllocInstanceProc(this);
  if (instanceProc == nullptr) Failed(CreateStep::kInstanceProc);
}

// Teardown leaves instanceProc null, so an object that ended through Destroy is not torn down
// twice.
WindowObject::~WindowObject() {
  // Deleted without Destroy (only a derived class can): the teardown that
  // is left to do, without the derived class.
  if (instanceProc != nullptr) WindowObject::Teardown();
}

void WindowObject::Destroy() {
  Teardown();
  delete this;
}

// The window goes first: DestroyWindow sends WM_DESTROY at once, which needs the instance
// procedure and, for PostQuitMessage, an object that is still the main window. Each child takes
// itself out of this ring in its own Teardown.
void WindowObject::Teardown() {
  DestroyHandle();
  ForEachChild([](WindowObject* child) { child->Destroy(); });
  if (parent != nullptr) parent->RemoveChild(this);
  if (IsMainWindow()) theApplication->ClearMainWindow();
  FreeInstanceProc(instanceProc);
  instanceProc = nullptr;
}

void WindowObject::Receive(Message& message) {
  if (objectPtrMessage != 0 && message.message == objectPtrMessage) {
    message.result = reinterpret_cast<LRESULT>(this);
    return;
  }
  // Once Windows has destroyed the window its handle may name another one
  // soon; the object must not destroy that one later.
  if (message.message == WM_NCDESTROY) handle = nullptr;
  // Has to stay last: WM_CLOSE can delete this object inside Dispatch.
  Dispatch(message);
}

[[gnu::noinline]] void WindowObject::HandleDefault(Message&) {
  RUN_TIME_ERROR(run_time_error::kAbstractCall);
}

void WindowObject::PassCommandUp(Message& message) {
  if (parent != nullptr) {
    parent->HandleCommand(message, LOWORD(message.wParam));
  } else {
    HandleDefault(message);
  }
}

void WindowObject::ChildNoticeDefault(Message& message) { HandleDefault(message); }

// The parent expects the control's id, which is read from this object's window. Without a parent
// the notice is dropped and the result left as it was.
void WindowObject::PassNoticeUp(Message& message) {
  if (parent != nullptr) parent->HandleChildNotice(message, int(GetWindowLongA(handle, GWL_ID)));
}

void WindowObject::Dispatch(Message& message) {
  switch (message.message) {
    case WM_DESTROY: HandleDestroyMsg(message); break;
    case WM_ACTIVATE: HandleActivateMsg(message); break;
    case WM_CLOSE: HandleCloseMsg(message); break;
    case WM_QUERYENDSESSION: HandleQueryEndSessionMsg(message); break;
    case WM_COMMAND: HandleCommandMsg(message); break;
    case WM_HSCROLL: HandleHScrollMsg(message); break;
    case WM_VSCROLL: HandleVScrollMsg(message); break;
    default: HandleDefault(message); break;
  }
}

void WindowObject::HandleCommand(Message& message, int id) {
  if (id == ExitCommandId) {
    HandleExitCommand(message);
  } else {
    PassCommandUp(message);
  }
}

void WindowObject::HandleChildNotice(Message& message, int) { ChildNoticeDefault(message); }

void WindowObject::HandleNotice(Message& message, int) { PassNoticeUp(message); }

int32_t WindowObject::ControlId() const { return -1; }

const char* WindowObject::ClassName() const { return kFrameworkClassName; }

[[gnu::noinline]] void WindowObject::FillClassInfo(WNDCLASSA&) {
  RUN_TIME_ERROR(run_time_error::kAbstractCall);
}

// Call it right after the failing step, since another API call may overwrite the last error.
bool WindowObject::Failed(CreateStep step) {
  failure = {step, GetLastError()};
  return false;
}

bool WindowObject::EnsureClassRegistered() {
  WNDCLASSA info = {};
  if (GetClassInfoA(ModuleInstance(), ClassName(), &info)) return true;
  info = WNDCLASSA();
  FillClassInfo(info);
  return RegisterClassA(&info) != 0;
}

[[gnu::noinline]] bool WindowObject::CreateHandle() {
  RUN_TIME_ERROR(run_time_error::kAbstractCall);
}

uint32_t WindowObject::ExchangeData(void*, int) { return 0; }

// Children must have windows before data is loaded into them; if one cannot be created, nothing is
// loaded.
void WindowObject::PrepareWindow() {
  if (CreateChildren()) ExchangeChildData(ExchangeLoad);
}

// The handle is not cleared here but in Receive, when WM_NCDESTROY arrives.
void WindowObject::DestroyHandle() {
  if (handle != nullptr) DestroyWindow(handle);
}

// Asks the whole subtree, stopping at the first child that refuses; without children the answer is
// yes.
bool WindowObject::MayClose() {
  return FirstChildWhere([](WindowObject* child) { return !child->MayClose(); }) == nullptr;
}

void WindowObject::HandleActivateMsg(Message& message) {
  HandleDefault(message);
  if (HasFlags(KeyboardNavigation) && theApplication != nullptr) {
    theApplication->SetKeyboardWindow(LOWORD(message.wParam) != 0 ? this : nullptr);
  }
}

// A zero lParam means a menu or accelerator command. Otherwise the low word is the control's id
// and the high word its code: 0x0300000C is code 768 from control 12.
void WindowObject::HandleCommandMsg(Message& message) {
  if (message.lParam == 0) {
    HandleCommand(message, LOWORD(message.wParam));
  } else if (WindowObject* control = ObjectFromHandle(reinterpret_cast<HWND>(message.lParam))) {
    control->HandleNotice(message, HIWORD(message.wParam));
  } else {
    HandleChildNotice(message, LOWORD(message.wParam));
  }
}

// Here the low word is the scroll code, not an id, so the id has to come from the control's
// window.
void WindowObject::RouteScroll(Message& message) {
  const auto control = reinterpret_cast<HWND>(message.lParam);
  if (control == nullptr) {
    HandleDefault(message);  // the window's own scroll bar
  } else if (WindowObject* object = ObjectFromHandle(control)) {
    object->HandleNotice(message, LOWORD(message.wParam));
  } else {
    HandleChildNotice(message, int(GetWindowLongA(control, GWL_ID)));
  }
}

void WindowObject::HandleHScrollMsg(Message& message) { RouteScroll(message); }

void WindowObject::HandleVScrollMsg(Message& message) { RouteScroll(message); }

// Not given to default processing: the object's end destroys the window. A
// control's object is held by its parent, which goes on using it.
void WindowObject::HandleCloseMsg(Message&) {
  if (!IsChildWindow()) TryClose();
}

void WindowObject::HandleDestroyMsg(Message& message) {
  if (IsMainWindow()) PostQuitMessage(0);
  HandleDefault(message);
}

void WindowObject::HandleQueryEndSessionMsg(Message& message) {
  message.result = ClosingAllowed() ? 1 : 0;
}

// From a dialog, the command climbs through PassCommandUp and each parent's HandleCommand until it
// reaches the main window.
void WindowObject::HandleExitCommand(Message& message) {
  if (IsMainWindow()) {
    TryClose();
  } else {
    PassCommandUp(message);
  }
}

// lastChild->nextSibling is the first child: after adding A, B and C, lastChild is C and C points
// to A. The child must not be in another ring, as its link is overwritten.
void WindowObject::AddChild(WindowObject* child) {
  if (child == nullptr) return;
  if (lastChild == nullptr) {
    child->nextSibling = child;
  } else {
    child->nextSibling = lastChild->nextSibling;
    lastChild->nextSibling = child;
  }
  lastChild = child;
}

// Searches for the predecessor, starting at the last child. Removing C from A, B, C visits C, A,
// B; then B becomes lastChild and points to A.
void WindowObject::RemoveChild(WindowObject* child) {
  if (lastChild == nullptr || child == nullptr) return;
  WindowObject* before = lastChild;
  while (before->nextSibling != child) {
    before = before->nextSibling;
    if (before == lastChild) return;  // once around: not a child
  }
  if (child->nextSibling == child) {
    lastChild = nullptr;
  } else {
    if (child == lastChild) lastChild = before;
    before->nextSibling = child->nextSibling;
  }
}

bool WindowObject::CreateChildren() {
  return FirstChildWhere([](WindowObject* child) { return !child->CreateHandle(); }) == nullptr;
}

// The buffer is packed in ring order, each child returning the bytes it took. If the first two
// take 2 and 81, the third starts at offset 83; a wrong size shifts all that follow.
void WindowObject::ExchangeChildData(int direction) {
  if (dataBuffer == nullptr) return;
  auto* cursor = static_cast<uint8_t*>(dataBuffer);
  ForEachChild([&](WindowObject* child) {
    if (child->HasFlags(ExchangesData)) cursor += child->ExchangeData(cursor, direction);
  });
}

void WindowObject::Show(int command) {
  if (handle != nullptr) ShowWindow(handle, command);
}

bool WindowObject::IsMainWindow() const {
  return theApplication != nullptr && theApplication->MainWindow() == this;
}

bool WindowObject::IsChildWindow() const {
  return handle != nullptr && (uint32_t(GetWindowLongA(handle, GWL_STYLE)) & WS_CHILD) != 0;
}

// The modal check comes first, so neither MayQuit nor MayClose is asked while a loop runs.
bool WindowObject::ClosingAllowed() {
  if (ModalLoop::RunsUnder(this)) return false;
  return IsMainWindow() ? theApplication->MayQuit() : MayClose();
}

// The guard lasts until the box returns. Without it, a WM_CLOSE dispatched by the box's loop could
// delete this object while its handler is still waiting here.
int WindowObject::ShowMessage(const char* text, const char* caption, UINT type) {
  ModalLoop loop(this);
  return MessageBoxA(handle, text, caption, type);
}

int WindowObject::ShowMessage(const wchar_t* text, const wchar_t* caption, UINT type) {
  ModalLoop loop(this);
  return MessageBoxW(handle, text, caption, type);
}

// The object may be deleted on return, so a caller must not touch its members afterwards.
void WindowObject::TryClose() {
  if (ClosingAllowed()) Destroy();
}
