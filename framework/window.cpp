#include "framework/window.h"

#include <cstring>

#include "framework/framework.h"

namespace {

constexpr uint32_t kTopLevelStyle = WS_OVERLAPPEDWINDOW;  // 0x00CF0000
constexpr uint32_t kChildStyle = WS_CHILD | WS_VISIBLE;   // 0x50000000
constexpr UINT kClassStyle = CS_HREDRAW | CS_VREDRAW;
constexpr WPARAM kSystemCommandMask = 0xFFF0;

// The object whose own-class window is being created, until its first
// message binds it.
WindowObject* pendingObject = nullptr;

char* CopyText(const char* text) {
  if (text == nullptr || text[0] == '\0') return nullptr;
  char* copy = new char[std::strlen(text) + 1];
  std::strcpy(copy, text);
  return copy;
}

}  // namespace

LRESULT CALLBACK CreationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* object = pendingObject;
  if (object == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // Cleared before the object sees the message, in case its handler creates
  // another window of this class.
  pendingObject = nullptr;
  object->handle = window;
  const WNDPROC procedure = object->InstanceProc();
  SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(procedure));
  return CallWindowProcA(procedure, window, message, wParam, lParam);
}

Window::Window(WindowObject* parent, const char* title)
    : WindowObject(parent),
      title(CopyText(title)),
      style(parent == nullptr ? kTopLevelStyle : kChildStyle),
      x(CW_USEDEFAULT),
      width(CW_USEDEFAULT),
      defaultProc(DefWindowProcA) {}

Window::Window(WindowObject* parent, int controlId, FromTemplate)
    : WindowObject(parent), id(controlId) {
  SetFlags(BoundFromTemplate);
}

Window::~Window() { delete[] title; }

// CallWindowProcA is for a previous procedure, which may be a handle rather
// than an address. The plain default procedure is called straight: under
// Wine CallWindowProcA costs a third of what a whole message costs.
void Window::HandleDefault(Message& message) {
  if (defaultProc == DefWindowProcA) {
    message.result =
        DefWindowProcA(message.window, message.message, message.wParam, message.lParam);
  } else {
    message.result = CallWindowProcA(defaultProc, message.window, message.message, message.wParam,
                                     message.lParam);
  }
}

void Window::Dispatch(Message& message) {
  switch (message.message) {
    case WM_CREATE: HandleCreateMsg(message); break;
    case WM_MOVE: HandleMoveMsg(message); break;
    case WM_SIZE: HandleSizeMsg(message); break;
    case WM_PAINT: HandlePaintMsg(message); break;
    case WM_SYSCOMMAND: HandleSysCommandMsg(message); break;
    default: WindowObject::Dispatch(message); break;
  }
}

int32_t Window::ControlId() const { return id; }

void Window::FillClassInfo(WNDCLASSA& info) {
  info.style = kClassStyle;
  info.lpfnWndProc = CreationWindowProc;
  info.cbClsExtra = 0;
  info.cbWndExtra = 0;
  info.hInstance = ModuleInstance();
  info.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  info.lpszMenuName = nullptr;
  info.lpszClassName = ClassName();
}

void Window::CallCreateWindow(HWND parentHandle) {
  handle = CreateWindowExA(exStyle, ClassName(), title, style, x, y, width, height, parentHandle,
                           reinterpret_cast<HMENU>(intptr_t(id)), ModuleInstance(), createParam);
}

bool Window::CreateHandle() {
  // Without a procedure of its own the window could not be bound: none is made.
  if (instanceProc == nullptr) return false;
  const HWND parentHandle = parent != nullptr ? parent->Handle() : nullptr;
  if (HasFlags(BoundFromTemplate)) {
    handle = GetDlgItem(parentHandle, id);
  } else if (EnsureClassRegistered()) {
    pendingObject = this;
    CallCreateWindow(parentHandle);
    pendingObject = nullptr;
  } else {
    return Failed(CreateStep::kWindowClass);
  }
  if (handle == nullptr) return Failed(CreateStep::kWindow);
  // A window of a system class (or of a template) is bound here; one of the
  // framework's class already answers with this object.
  if (ObjectFromHandle(handle) == nullptr) {
    defaultProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(handle, GWL_WNDPROC, reinterpret_cast<LONG>(instanceProc)));
    PrepareWindow();
    RefreshGeometry();
  }
  return true;
}

void Window::HandleActivateMsg(Message& message) {
  WindowObject::HandleActivateMsg(message);
  if (!HasFlags(KeyboardNavigation)) return;
  if (LOWORD(message.wParam) != 0) {
    RestoreFocusChild();
  } else {
    SaveFocusChild();
  }
}

void Window::Paint(PAINTSTRUCT&) {}

void Window::HandleCreateMsg(Message& message) {
  PrepareWindow();
  HandleDefault(message);
}

void Window::HandlePaintMsg(Message&) {
  PAINTSTRUCT paint;
  BeginPaint(handle, &paint);
  Paint(paint);
  EndPaint(handle, &paint);
}

void Window::HandleMoveMsg(Message& message) {
  RefreshGeometry();
  HandleDefault(message);
}

void Window::HandleSizeMsg(Message& message) {
  // A minimised or maximised size is not the window's own.
  if (message.wParam == SIZE_RESTORED) RefreshSize();
  HandleDefault(message);
}

void Window::HandleSysCommandMsg(Message& message) {
  if (HasFlags(KeyboardNavigation)) {
    switch (message.wParam & kSystemCommandMask) {
      case SC_MINIMIZE: SaveFocusChild(); break;
      case SC_RESTORE: RestoreFocusChild(); break;
      default: break;
    }
  }
  HandleDefault(message);
}

void Window::SaveFocusChild() {
  const HWND focus = GetFocus();
  if (focus != nullptr && IsChild(handle, focus)) focusChild = focus;
}

void Window::RestoreFocusChild() {
  if (focusChild != nullptr && IsWindow(focusChild) && !IsIconic(handle)) SetFocus(focusChild);
}

void Window::RefreshGeometry() {
  if (IsIconic(handle) || IsZoomed(handle)) return;
  const RECT bounds = RefreshSize();
  POINT corner = {bounds.left, bounds.top};
  if (parent != nullptr && IsChildWindow()) ScreenToClient(parent->Handle(), &corner);
  x = corner.x;
  y = corner.y;
}

RECT Window::RefreshSize() {
  RECT bounds = {};
  GetWindowRect(handle, &bounds);
  width = bounds.right - bounds.left;
  height = bounds.bottom - bounds.top;
  return bounds;
}
