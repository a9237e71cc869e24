// Windows: creation fields, the framework's class, binding by the class
// procedure and by subclassing, geometry, focus and painting.
#include "framework/window.h"

#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/tests/test_windows.h"

namespace {

// Windows chooses the position and size when x and width hold CW_USEDEFAULT; y and height may then
// be 0, as a new object has them.
TEST(WindowTest, TopLevelWindowIsOverlappedWhereWindowsPutsIt) {
  ProbeWindow* window = new ProbeWindow(nullptr, "top");
  EXPECT_EQ(window->Style(), 0x00CF0000u);
  EXPECT_EQ(window->X(), int32_t(CW_USEDEFAULT));
  EXPECT_EQ(window->Y(), 0);
  EXPECT_EQ(window->Width(), int32_t(CW_USEDEFAULT));
  EXPECT_EQ(window->Height(), 0);
  EXPECT_EQ(window->DefaultProc(), &DefWindowProcA);
  ASSERT_TRUE(window->CreateHandle());
  EXPECT_EQ(uint32_t(GetWindowLongA(window->Handle(), GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
            uint32_t(WS_OVERLAPPEDWINDOW));
  char className[64] = {};
  GetClassNameA(window->Handle(), className, sizeof className);
  EXPECT_STREQ(className, "FrameworkWindow");
  window->Destroy();
}

// A parent makes the constructor choose WS_CHILD, 0x40000000, with WS_VISIBLE, 0x10000000,
// together 0x50000000. CopyText turns the empty title into null, so no empty string is allocated.
TEST(WindowTest, ChildWindowIsVisibleAndAnEmptyTitleIsNone) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ProbeWindow* child = new ProbeWindow(parent, "");
  EXPECT_EQ(child->Style(), 0x50000000u);
  EXPECT_EQ(child->Title(), nullptr);
  ASSERT_TRUE(parent->CreateHandle());
  ASSERT_TRUE(child->CreateHandle());
  EXPECT_EQ(GetWindowTextLengthA(child->Handle()), 0);
  EXPECT_EQ(GetParent(child->Handle()), parent->Handle());
  parent->Destroy();
}

// CreateHandle leaves the object in pendingObject, and CreationWindowProc binds it at the first
// message, so the object is in place by WM_CREATE. The later subclassing step finds it bound and
// is skipped.
TEST(WindowTest, OwnClassWindowIsBoundAtItsFirstMessageAndPreparedOnce) {
  ProbeWindow* window = new ProbeWindow(nullptr, "own");
  ASSERT_TRUE(window->CreateHandle());
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(window->Handle(), GWL_WNDPROC)),
            window->InstanceProc());
  EXPECT_EQ(window->DefaultProc(), &DefWindowProcA);  // not subclassed
  EXPECT_EQ(window->prepared, 1);                     // in WM_CREATE, not again
  EXPECT_EQ(ObjectFromHandle(window->Handle()), window);
  window->Destroy();
}

TEST(WindowTest, SystemClassWindowIsSubclassedAndKeepsItsProcedure) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  ProbeButton* button = new ProbeButton(parent, "button", 301);
  ASSERT_TRUE(button->CreateHandle());
  WNDCLASSA buttonClass = {};
  ASSERT_TRUE(GetClassInfoA(nullptr, "Button", &buttonClass));
  EXPECT_EQ(button->DefaultProc(), buttonClass.lpfnWndProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(button->Handle(), GWL_WNDPROC)),
            button->InstanceProc());
  // The button was bound after its WM_CREATE had passed, so this one preparation comes from
  // CreateHandle.
  EXPECT_EQ(button->prepared, 1);
  EXPECT_EQ(button->X(), 10);  // geometry taken at creation
  EXPECT_EQ(button->Width(), 80);
  // Default processing is the button's own: it keeps its text.
  SetWindowTextA(button->Handle(), "OK");
  char text[8] = {};
  GetWindowTextA(button->Handle(), text, sizeof text);
  EXPECT_STREQ(text, "OK");
  parent->Destroy();
}

// Counts in an int owned by the test, because the count must span several windows. Its own class
// name matters: with a name already registered by another test, FillClassInfo would not run and
// the count would stay 0.
class CountingWindow : public Window {
 public:
  explicit CountingWindow(int* fills) : Window(nullptr, "counting"), fills(fills) {}
  const char* ClassName() const override { return "ZV3CountingClass"; }
  void FillClassInfo(WNDCLASSA& info) override {
    ++*fills;
    Window::FillClassInfo(info);
  }
  int* fills;
};

TEST(WindowTest, ClassIsFilledAndRegisteredByTheFirstWindowOnly) {
  int fills = 0;
  CountingWindow* first = new CountingWindow(&fills);
  ASSERT_TRUE(first->CreateHandle());
  CountingWindow* second = new CountingWindow(&fills);
  ASSERT_TRUE(second->CreateHandle());
  EXPECT_EQ(fills, 1);
  first->Destroy();
  second->Destroy();
}

// 999 matches no control, so GetDlgItem returns null and CreateHandle fails. The button must come
// second in the ring, since CreateChildren stops at the first failure and leaves what follows
// without windows.
TEST(WindowTest, TemplateBoundObjectWithAMissingIdStopsItsParentsCreation) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  Window* missing = new Window(parent, 999, FromTemplate());
  ProbeButton* after = new ProbeButton(parent, "after", 302);
  EXPECT_FALSE(missing->CreateHandle());
  EXPECT_EQ(missing->Handle(), nullptr);
  EXPECT_FALSE(parent->CreateChildren());
  EXPECT_EQ(after->Handle(), nullptr);  // never reached
  parent->Destroy();
}

TEST(WindowTest, TemplateBoundObjectBindsToTheControlWithItsId) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  // The control exists before the object is bound, as the dialog manager would leave it;
  // CreateHandle looks it up by id 303 and makes no window.
  const HWND control =
      CreateWindowExA(0, "Button", "bound", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, parent->Handle(),
                      reinterpret_cast<HMENU>(303), ModuleInstance(), nullptr);
  Window* bound = new Window(parent, 303, FromTemplate());
  ASSERT_TRUE(bound->CreateHandle());
  EXPECT_EQ(bound->Handle(), control);
  EXPECT_EQ(ObjectFromHandle(control), bound);
  EXPECT_EQ(bound->ControlId(), 303);
  parent->Destroy();
}

TEST(WindowTest, ChildPositionIsKeptInTheParentsClientCoordinates) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  ProbeButton* button = new ProbeButton(parent, "button", 304);
  ASSERT_TRUE(button->CreateHandle());
  // The two zeros are a size that SWP_NOSIZE makes Windows ignore. The resulting WM_MOVE reaches
  // HandleMoveMsg, which reads the new place back from Windows.
  SetWindowPos(button->Handle(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(button->X(), 30);
  EXPECT_EQ(button->Y(), 40);
  parent->Destroy();
}

// GetWindowRect gives screen coordinates, which ScreenToClient turns back. With the client area at
// (204, 180), for example, the control's corner is (229, 215) and is kept as (25, 35).
TEST(WindowTest, TemplateBoundControlKeepsItsPositionInTheParentsClientCoordinates) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  // The client area away from the screen's corner, so that the two differ.
  SetWindowPos(parent->Handle(), nullptr, 200, 150, 300, 200, SWP_NOZORDER);
  const HWND control =
      CreateWindowExA(0, "Button", "bound", WS_CHILD | WS_VISIBLE, 25, 35, 50, 20, parent->Handle(),
                      reinterpret_cast<HMENU>(307), ModuleInstance(), nullptr);
  Window* bound = new Window(parent, 307, FromTemplate());
  ASSERT_TRUE(bound->CreateHandle());
  EXPECT_EQ(bound->X(), 25);  // at binding
  EXPECT_EQ(bound->Y(), 35);
  SetWindowPos(control, nullptr, 40, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(bound->X(), 40);  // and when it moves
  EXPECT_EQ(bound->Y(), 45);
  parent->Destroy();
}

TEST(WindowTest, OnlyARestoredSizeIsRecorded) {
  ProbeWindow* window = new ProbeWindow(nullptr, "sized");
  ASSERT_TRUE(window->CreateHandle());
  SetWindowPos(window->Handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  // Width and height are those of the whole window, frame included, as GetWindowRect reports them:
  // the 300 set here is the 300 read back.
  EXPECT_EQ(window->Width(), 300);
  EXPECT_EQ(window->Height(), 200);
  MoveWindow(window->Handle(), 0, 0, 320, 220, FALSE);
  const int32_t width = window->Width();
  SendMessageA(window->Handle(), WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
  EXPECT_EQ(window->Width(), width);
  SetWindowPos(window->Handle(), nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(window->Width(), 250);
  window->Destroy();
}

TEST(WindowTest, MinimisingAndRestoringGivesTheFocusBackToItsChild) {
  ProbeWindow* window = new ProbeWindow(nullptr, "focus");
  // Without this flag neither the system command nor the activation handler saves or restores a
  // focus child.
  window->SetFlags(KeyboardNavigation);
  ASSERT_TRUE(window->CreateHandle());
  ProbeButton* first = new ProbeButton(window, "first", 305, 10);
  ProbeButton* second = new ProbeButton(window, "second", 306, 100);
  ASSERT_TRUE(window->CreateChildren());
  window->Show(SW_SHOWNORMAL);
  SetForegroundWindow(window->Handle());
  SetFocus(second->Handle());
  ASSERT_EQ(GetFocus(), second->Handle());

  // The focus child is saved before default processing minimises the window, while the second
  // button still has the focus.
  SendMessageA(window->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  SetFocus(first->Handle());  // the focus wanders while it is minimised
  SendMessageA(window->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  // SC_RESTORE is handled while the window is still iconic, so RestoreFocusChild declines then;
  // the activation that follows finds the window restored and sets the focus.
  SendMessageA(window->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), second->Handle());
  window->Destroy();
}

TEST(WindowTest, PaintThatDrawsNothingValidatesAndReturnsOne) {
  ProbeWindow* window = new ProbeWindow(nullptr, "paint");
  ASSERT_TRUE(window->CreateHandle());
  window->Show(SW_SHOWNORMAL);
  InvalidateRect(window->Handle(), nullptr, TRUE);
  // HandlePaintMsg leaves the result alone, so the 1 comes from outside it. BeginPaint validates
  // the area even though Paint is empty; otherwise Windows would keep sending WM_PAINT.
  EXPECT_EQ(SendMessageA(window->Handle(), WM_PAINT, 0, 0), 1);
  EXPECT_FALSE(GetUpdateRect(window->Handle(), nullptr, FALSE));
  window->Destroy();
}

}  // namespace
