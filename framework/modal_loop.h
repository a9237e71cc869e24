// ModalLoop: a modal loop (a dialog's, or a message box's) that runs under a
// window object, marked for as long as it runs.
//
// The handler that opened the loop goes on with its window once the loop
// returns, so while a loop runs under a window, that window and every window
// above it refuse to close: WM_CLOSE, the exit command and the end of the
// session alike. Loops nest on the one GUI thread and end in reverse order,
// so they form a stack on the C++ stack.
#pragma once

class WindowObject;

class ModalLoop {
 public:
  // `owner` is the dialog that runs the loop, or the window whose handler
  // opens a message box.
  explicit ModalLoop(const WindowObject* owner);
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Whether a loop runs under `object`: one opened by it or by anything
  // inside it.
  static bool RunsUnder(const WindowObject* object);

 private:
  const WindowObject* owner;
  ModalLoop* outer;  // the loop this one runs inside; null for the outermost
};
