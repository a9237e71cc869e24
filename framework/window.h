// Window: a window the system creates itself with CreateWindowExA, an
// overlapped top-level window or a child, bound to its object.
//
// Windows of the framework's class "FrameworkWindow" are bound by the class
// procedure at their first message, before WM_CREATE. Windows of system
// classes (and controls found in a dialog by id) are bound once they exist,
// by subclassing: the object's instance procedure replaces theirs, which is
// kept for default processing.
#pragma once

#include <cstdint>

#include "framework/window_object.h"

// Marks the constructor that binds to a control of a dialog template.
struct FromTemplate {};

class Window : public WindowObject {
 public:
  Window(WindowObject* parent, const char* title);
  // Binds later to the control `controlId` of the parent dialog.
  Window(WindowObject* parent, int controlId, FromTemplate);

  // Replaced operations of WindowObject.
  void HandleDefault(Message& message) override;
  void Dispatch(Message& message) override;
  int32_t ControlId() const override;
  void FillClassInfo(WNDCLASSA& info) override;
  bool CreateHandle() override;
  void HandleActivateMsg(Message& message) override;

  // Operations Window appends.
  virtual void CallCreateWindow(HWND parentHandle);
  virtual void Paint(PAINTSTRUCT& paint);
  virtual void HandleCreateMsg(Message& message);
  virtual void HandlePaintMsg(Message& message);
  virtual void HandleMoveMsg(Message& message);
  virtual void HandleSizeMsg(Message& message);
  virtual void HandleSysCommandMsg(Message& message);

  void SaveFocusChild();
  void RestoreFocusChild();
  // Position and size from the window, unless it is minimised or maximised;
  // a child window's position in its parent's client coordinates.
  void RefreshGeometry();

  // Before the window exists: takes style bits away from its creation style.
  void RemoveStyle(uint32_t bits) { style &= ~bits; }

  const char* Title() const { return title; }
  uint32_t Style() const { return style; }
  uint32_t ExStyle() const { return exStyle; }
  int32_t X() const { return x; }
  int32_t Y() const { return y; }
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  WNDPROC DefaultProc() const { return defaultProc; }

 protected:
  ~Window() override;

  char* title = nullptr;  // owned
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  // CreateWindowExA's creation parameter; no window of this program
  // passes one.
  void* createParam = nullptr;
  int32_t id = 0;
  WNDPROC defaultProc = nullptr;
  HWND focusChild = nullptr;

 private:
  // Width and height from the window rectangle, which it returns.
  RECT RefreshSize();
};

// The window procedure of the class "FrameworkWindow".
LRESULT CALLBACK CreationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
