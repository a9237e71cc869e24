// WindowObject: the root of every object that stands for a Win32 window.
//
// Each object owns a window procedure of its own (an instance procedure), so
// a Win32 message reaches the object's Receive and, through Dispatch, one of
// its virtual handlers. Control notifications are routed to the parent by
// control id. Children form a ring in the order of their construction, which
// decides creation, closing, data exchange and destruction.
//
// Window objects live on the heap and end through Destroy: the teardown
// (window, children, ring, application, instance procedure) runs while the
// object is still whole, so the messages of DestroyWindow reach the derived
// class; then the object is deleted.
//
// Only top-level windows close: a child window consumes WM_CLOSE and lives
// as long as its parent. A window under which a modal loop runs refuses to
// close until the loop has returned (ModalLoop).
#pragma once

#include <cstdint>

#include "framework/message.h"
#include "framework/win32.h"

// Flags.
constexpr uint32_t KeyboardNavigation = 1;  // dialog keys from the message loop; focus kept
constexpr uint32_t BoundFromTemplate = 2;   // binds to the control with its id in a dialog
constexpr uint32_t ExchangesData = 4;       // takes part in data exchange

// Directions of data exchange; any other value only asks for the size.
constexpr int ExchangeCollect = 1;
constexpr int ExchangeLoad = 2;

// A command without a control that closes the main window.
constexpr WORD ExitCommandId = 65300;

class WindowObject;

// Why a window object has no window: the step that failed and the system's
// error code for it, taken when it failed. The start of a program that can
// make no window tells the user this.
enum class CreateStep { kNone, kInstanceProc, kWindowClass, kWindow };
struct CreateFailure {
  CreateStep step = CreateStep::kNone;
  DWORD error = 0;
};

// The object bound to `window`, or null for a window of any other kind.
WindowObject* ObjectFromHandle(HWND window);

class WindowObject {
 public:
  // Joins the parent's ring; creates no window (CreateHandle does).
  explicit WindowObject(WindowObject* parent);
  WindowObject(const WindowObject&) = delete;
  WindowObject& operator=(const WindowObject&) = delete;

  // The end of every window object: teardown, then deletion.
  void Destroy();

  // Virtual operations, in the order of the window object's operations
  // after the destructor (protected, below); derived classes append theirs.
  virtual void HandleDefault(Message& message);
  virtual void PassCommandUp(Message& message);
  virtual void ChildNoticeDefault(Message& message);
  virtual void PassNoticeUp(Message& message);
  virtual void Dispatch(Message& message);
  virtual void HandleCommand(Message& message, int id);
  virtual void HandleChildNotice(Message& message, int id);
  virtual void HandleNotice(Message& message, int code);
  virtual int32_t ControlId() const;
  virtual const char* ClassName() const;
  virtual void FillClassInfo(WNDCLASSA& info);
  virtual bool EnsureClassRegistered();
  virtual bool CreateHandle();
  virtual uint32_t ExchangeData(void* part, int direction);
  virtual void PrepareWindow();
  virtual void DestroyHandle();
  virtual bool MayClose();
  virtual void HandleActivateMsg(Message& message);
  virtual void HandleCommandMsg(Message& message);
  virtual void HandleHScrollMsg(Message& message);
  virtual void HandleVScrollMsg(Message& message);
  virtual void HandleCloseMsg(Message& message);
  virtual void HandleDestroyMsg(Message& message);
  virtual void HandleQueryEndSessionMsg(Message& message);
  virtual void HandleExitCommand(Message& message);

  // Where the instance procedure delivers every message.
  void Receive(Message& message);

  void AddChild(WindowObject* child);
  void RemoveChild(WindowObject* child);
  // First to last; `action` may destroy the child it is given.
  template <typename Action>
  void ForEachChild(Action action);
  template <typename Test>
  WindowObject* FirstChildWhere(Test test);

  void SetFlags(uint32_t bits) { flags |= bits; }
  bool HasFlags(uint32_t bits) const { return (flags & bits) == bits; }
  // CreateHandle on each child, stopping at the first that fails.
  bool CreateChildren();
  void ExchangeChildData(int direction);
  void Show(int command);
  // WM_SETFONT without a redraw: for windows that are not shown yet.
  void SetFont(HFONT font) { SendMessageA(handle, WM_SETFONT, WPARAM(font), FALSE); }
  // A message box owned by the window, which refuses to close while it is
  // open; MessageBoxA's result.
  int ShowMessage(const char* text, const char* caption, UINT type);
  // The same through the wide API, for a text in any script.
  int ShowMessage(const wchar_t* text, const wchar_t* caption, UINT type);
  // Destroys the object when closing is allowed.
  void TryClose();

  HWND Handle() const { return handle; }
  WindowObject* Parent() const { return parent; }
  WNDPROC InstanceProc() const { return instanceProc; }
  // Set when no instance procedure could be had or CreateHandle failed.
  const CreateFailure& Failure() const { return failure; }
  void SetDataBuffer(void* buffer) { dataBuffer = buffer; }

 protected:
  // Deletion goes through Destroy.
  virtual ~WindowObject();
  // The teardown of Destroy. A derived class acts before it by overriding
  // and calling the inherited one; what it releases after its window is gone
  // it releases in its C++ destructor.
  virtual void Teardown();

  // Closing rules: never while a modal loop runs under the object; else the
  // application decides for its main window.
  bool ClosingAllowed();
  bool IsMainWindow() const;
  // Whether the window has the WS_CHILD style now, whatever the object was
  // built with (a template-bound object knows no style of its own).
  bool IsChildWindow() const;
  // Records `step` with the thread's last error; false, for CreateHandle.
  bool Failed(CreateStep step);

  WindowObject* parent = nullptr;
  WindowObject* lastChild = nullptr;
  WindowObject* nextSibling = nullptr;
  WNDPROC instanceProc = nullptr;
  HWND handle = nullptr;
  uint32_t flags = 0;
  void* dataBuffer = nullptr;
  CreateFailure failure;

 private:
  void RouteScroll(Message& message);

  // Binds an own-class window at its first message.
  friend LRESULT CALLBACK CreationWindowProc(HWND, UINT, WPARAM, LPARAM);
};

template <typename Action>
void WindowObject::ForEachChild(Action action) {
  if (lastChild == nullptr) return;
  WindowObject* child = lastChild->nextSibling;
  for (;;) {
    // Read before the call: the action may take the child out of the ring.
    WindowObject* next = child->nextSibling;
    const bool last = child == lastChild;
    action(child);
    if (last || lastChild == nullptr) return;
    child = next;
  }
}

template <typename Test>
WindowObject* WindowObject::FirstChildWhere(Test test) {
  if (lastChild == nullptr) return nullptr;
  WindowObject* child = lastChild;
  do {
    child = child->nextSibling;
    if (test(child)) return child;
  } while (child != lastChild);
  return nullptr;
}
