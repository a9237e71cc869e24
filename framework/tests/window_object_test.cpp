// Window objects: the child ring, routing of commands and notifications,
// closing rules, teardown, and the abstract operations.
#include "framework/window_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/tests/test_windows.h"
#include "tests/support/stop_scenario.h"

namespace {

// A window object without a window: enough for the ring.
class Node : public WindowObject {
 public:
  Node(WindowObject* parent, std::string name) : WindowObject(parent), name(std::move(name)) {}
  void HandleDefault(Message&) override {}
  // Records before calling the base, which goes on to the children, so a parent's entry stands
  // before those of its children.
  void Teardown() override {
    Journal().push_back(name + ":teardown");
    WindowObject::Teardown();
  }
  std::string name;
};

// The cast is unchecked: it holds because these tests put nothing but nodes under a node.
std::vector<std::string> Walk(WindowObject* parent) {
  std::vector<std::string> names;
  parent->ForEachChild(
      [&](WindowObject* child) { names.push_back(static_cast<Node*>(child)->name); });
  return names;
}

using Names = std::vector<std::string>;

// Constructing a node with a parent already adds it at the end of that parent's ring; AddChild is
// needed just for a node that was taken out.
TEST(ChildRingTest, KeepsChildrenInTheOrderTheyWereAdded) {
  Node* parent = new Node(nullptr, "parent");
  Node* a = new Node(parent, "A");
  EXPECT_EQ(Walk(parent), Names{"A"});
  Node* b = new Node(parent, "B");
  Node* c = new Node(parent, "C");
  EXPECT_EQ(Walk(parent), (Names{"A", "B", "C"}));

  parent->RemoveChild(b);
  EXPECT_EQ(Walk(parent), (Names{"A", "C"}));
  parent->RemoveChild(c);  // the last: A is its own successor
  EXPECT_EQ(Walk(parent), Names{"A"});
  Node* stranger = new Node(nullptr, "stranger");
  parent->RemoveChild(stranger);
  parent->RemoveChild(nullptr);
  EXPECT_EQ(Walk(parent), Names{"A"});
  EXPECT_EQ(parent->FirstChildWhere([&](WindowObject* child) { return child == a; }), a);
  EXPECT_EQ(parent->FirstChildWhere([&](WindowObject* child) { return child == b; }), nullptr);

  parent->AddChild(c);
  EXPECT_EQ(Walk(parent), (Names{"A", "C"}));
  b->Destroy();  // not in the ring any more: nothing to leave
  stranger->Destroy();
  // Takes A and C with it; B and the stranger had to be destroyed on their own because they belong
  // to no ring.
  parent->Destroy();
}

// Teardown runs depth first: A1 goes after A and before B, so a whole branch is finished before
// its next sibling starts.
TEST(ChildRingTest, DestroyingAParentDestroysItsChildrenFirstToLast) {
  ClearJournal();
  Node* parent = new Node(nullptr, "parent");
  for (const char* name : {"A", "B", "C"})
    new Node(parent, name);
  Node* grandchild = new Node(parent->FirstChildWhere([](WindowObject*) { return true; }), "A1");
  (void)grandchild;
  parent->Destroy();
  EXPECT_EQ(Journal(),
            (Names{"parent:teardown", "A:teardown", "A1:teardown", "B:teardown", "C:teardown"}));
}

// If B stayed linked, the parent's own Destroy at the end would reach an object already deleted.
TEST(ChildRingTest, ChildLeavesItsParentsRingWhenDestroyed) {
  Node* parent = new Node(nullptr, "parent");
  new Node(parent, "A");
  Node* b = new Node(parent, "B");
  new Node(parent, "C");
  b->Destroy();
  EXPECT_EQ(Walk(parent), (Names{"A", "C"}));
  parent->Destroy();
}

// One parent window with two push buttons, 201 bound to an object and 202 a bare window, so a test
// can compare how the parent learns the id from each.
class RoutingTest : public ::testing::Test {
 protected:
  // The parent's window comes first, because CreateHandle passes the parent's handle to Windows
  // and a child window cannot be made without one.
  void SetUp() override {
    ClearJournal();
    parent = new ProbeWindow(nullptr, "parent");
    ASSERT_TRUE(parent->CreateHandle());
    button = new ProbeButton(parent, "button", 201);
    ASSERT_TRUE(button->CreateHandle());
    // A control without an object of its own.
    plain =
        CreateWindowExA(0, "Button", "plain", WS_CHILD | WS_VISIBLE, 100, 10, 80, 24,
                        parent->Handle(), reinterpret_cast<HMENU>(202), ModuleInstance(), nullptr);
    ASSERT_NE(plain, nullptr);
  }
  void TearDown() override { parent->Destroy(); }

  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(parent->Handle(), message, wParam, lParam);
  }

  ProbeWindow* parent = nullptr;
  ProbeButton* button = nullptr;
  HWND plain = nullptr;
};

// The handle in lParam leads to the button object, whose window id is 201; the 999 in the low word
// of wParam stays in the message but is passed over.
TEST_F(RoutingTest, NoticeFromAControlWithAnObjectReachesTheParentByItsWindowsId) {
  const WPARAM wParam = MAKEWPARAM(999, BN_CLICKED);  // the id in wParam is not the one used
  Send(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(button->Handle()));
  ASSERT_EQ(parent->notices.size(), 1u);
  EXPECT_EQ(parent->notices[0].id, 201);
  EXPECT_EQ(parent->notices[0].message, UINT(WM_COMMAND));
  EXPECT_EQ(parent->notices[0].wParam, wParam);  // the code still in HIWORD
}

TEST_F(RoutingTest, NoticeFromAControlWithoutAnObjectCarriesTheIdOfWParam) {
  Send(WM_COMMAND, MAKEWPARAM(202, BN_CLICKED), reinterpret_cast<LPARAM>(plain));
  ASSERT_EQ(parent->notices.size(), 1u);
  EXPECT_EQ(parent->notices[0].id, 202);
  EXPECT_EQ(HIWORD(parent->notices[0].wParam), BN_CLICKED);
}

// A scroll message carries a scroll code in the low word, not an id: SB_LINEDOWN is 1, so taking
// the id from there would give 1 instead of 202.
TEST_F(RoutingTest, ScrollFromAControlWithoutAnObjectCarriesTheIdOfItsWindow) {
  Send(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(plain));
  ASSERT_EQ(parent->notices.size(), 1u);
  EXPECT_EQ(parent->notices[0].id, 202);
  EXPECT_EQ(parent->notices[0].message, UINT(WM_HSCROLL));
  // The window's own scroll bar goes to default processing.
  Send(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(parent->notices.size(), 1u);
}

// A zero lParam marks a command that comes from no control. The button records it first, then its
// base handler passes it to the parent, which has no parent of its own and ends the climb.
TEST_F(RoutingTest, CommandWithoutAControlClimbsToTheParent) {
  SendMessageA(button->Handle(), WM_COMMAND, 1234, 0);
  EXPECT_EQ(Journal(), (Names{"button:command 1234", "parent:command 1234"}));
  ClearJournal();
  // The exit command of an object that is not the main window climbs too.
  SendMessageA(button->Handle(), WM_COMMAND, ExitCommandId, 0);
  EXPECT_EQ(Journal(), (Names{"button:command 65300", "parent:command 65300"}));
}

TEST_F(RoutingTest, QueryObjectOfWindows) {
  EXPECT_EQ(ObjectFromHandle(nullptr), nullptr);
  EXPECT_EQ(ObjectFromHandle(plain), nullptr);
  EXPECT_EQ(ObjectFromHandle(parent->Handle()), parent);
  EXPECT_EQ(ObjectFromHandle(button->Handle()), button);
}

TEST(ClosingTest, ExitCommandClosesTheMainWindowWhenItMayQuit) {
  ClearJournal();
  ProbeApplication application;
  ProbeWindow* main = application.Main();
  ASSERT_NE(main, nullptr);
  ProbeWindow* child = new ProbeWindow(main, "child");
  ASSERT_TRUE(child->CreateHandle());

  // A child's refusal is enough to keep the main window open, although the main window's own flag
  // still allows closing.
  child->mayClose = false;
  SendMessageA(main->Handle(), WM_COMMAND, ExitCommandId, 0);
  ASSERT_EQ(application.MainWindow(), main);  // refused: still there

  child->mayClose = true;
  // The handle is copied first because closing deletes the main object, after which main must not
  // be used.
  const HWND window = main->Handle();
  SendMessageA(window, WM_COMMAND, ExitCommandId, 0);
  EXPECT_EQ(application.MainWindow(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  // Taking WM_QUIT off the queue also keeps it from ending a message loop in a later test.
  EXPECT_EQ(DrainQueue(WM_QUIT), 1);  // the main window's WM_DESTROY posted it
}

TEST(ClosingTest, EndOfSessionRefusedByAChildLeavesEverythingInPlace) {
  ClearJournal();
  ProbeApplication application;
  ProbeWindow* main = application.Main();
  ProbeWindow* child = new ProbeWindow(main, "child");
  ASSERT_TRUE(child->CreateHandle());
  child->mayClose = false;
  // Zero is the refusal Windows expects from WM_QUERYENDSESSION, and 1 the consent.
  EXPECT_EQ(SendMessageA(main->Handle(), WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_EQ(application.MainWindow(), main);
  EXPECT_TRUE(IsWindow(child->Handle()));
  child->mayClose = true;
  EXPECT_EQ(SendMessageA(main->Handle(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(application.MainWindow(), main);  // asked, not closed
  main->Destroy();
  DrainQueue(WM_QUIT);
}

// Destroying the top window takes the child's window along, which is why the child records
// WM_DESTROY before its own teardown. Deletion comes last, and the parent is deleted after the
// child.
TEST(ClosingTest, CloseBoxDestroysTheObjectAndItsWindowThroughTheDerivedClass) {
  ClearJournal();
  ProbeWindow* window = new ProbeWindow(nullptr, "top");
  ASSERT_TRUE(window->CreateHandle());
  ProbeWindow* child = new ProbeWindow(window, "child");
  ASSERT_TRUE(child->CreateHandle());
  SendMessageA(window->Handle(), WM_CLOSE, 0, 0);
  // DestroyWindow's messages still reached the derived classes, then the
  // children went, first to last, and the objects were deleted.
  EXPECT_EQ(Journal(), (Names{"top:teardown", "top:WM_DESTROY", "child:WM_DESTROY",
                              "child:teardown", "child:deleted", "top:deleted"}));
}

// Has a parent object, yet its window is a top-level one.
class OwnedPopup : public ProbeWindow {
 public:
  // Having an owner makes the base constructor choose the child style 0x50000000; replacing it
  // before CreateHandle makes Windows create a popup owned by the parent's window instead.
  explicit OwnedPopup(WindowObject* owner) : ProbeWindow(owner, "popup") {
    style = WS_POPUP | WS_CAPTION;
  }
};

TEST(ClosingTest, ChildWindowsConsumeCloseAndLiveAsLongAsTheirParent) {
  ClearJournal();
  ProbeWindow* top = new ProbeWindow(nullptr, "top");
  ASSERT_TRUE(top->CreateHandle());
  ProbeWindow* child = new ProbeWindow(top, "child");         // of the framework's class
  ProbeButton* button = new ProbeButton(top, "button", 501);  // a subclassed control
  OwnedPopup* popup = new OwnedPopup(top);
  ASSERT_TRUE(top->CreateChildren());
  for (Window* control : std::initializer_list<Window*>{child, button}) {
    SendMessageA(control->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(control->Handle()));
    EXPECT_EQ(ObjectFromHandle(control->Handle()), control);
  }
  EXPECT_TRUE(Journal().empty());

  // What closes is the window's kind, not whether its object has a parent.
  SendMessageA(popup->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Journal(), (Names{"popup:teardown", "popup:WM_DESTROY", "popup:deleted"}));
  ClearJournal();
  // The popup left the ring when it closed, so the expected entries name just the child and the
  // button under top.
  top->Destroy();
  EXPECT_EQ(Journal(), (Names{"top:teardown", "top:WM_DESTROY", "child:WM_DESTROY",
                              "button:WM_DESTROY", "child:teardown", "child:deleted",
                              "button:teardown", "button:deleted", "top:deleted"}));
}

TEST(TeardownTest, HandleIsClearedWhenWindowsDestroysTheWindow) {
  ProbeWindow* parent = new ProbeWindow(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  ProbeWindow* child = new ProbeWindow(parent, "child");
  ASSERT_TRUE(child->CreateHandle());
  parent->RemoveChild(child);  // the object outlives its parent's window
  // Bypasses Destroy, so both objects survive while Windows destroys the parent's window and the
  // child's with it; each must drop its handle on its own.
  DestroyWindow(parent->Handle());
  EXPECT_EQ(parent->Handle(), nullptr);
  EXPECT_EQ(child->Handle(), nullptr);

  // Windows may hand the old handles out again; the stale object must not
  // destroy what now has them.
  std::vector<HWND> others;
  for (int i = 0; i < 8; ++i) {
    others.push_back(CreateWindowExA(0, "Static", "other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                     nullptr, ModuleInstance(), nullptr));
  }
  // Both handles are null by now, so these calls delete the objects without touching a window.
  child->Destroy();
  parent->Destroy();
  for (HWND other : others) {
    EXPECT_TRUE(IsWindow(other));
    DestroyWindow(other);
  }
}

// Operations without a default, reached on a class that does not supply them.
class Incomplete : public WindowObject {
 public:
  using WindowObject::WindowObject;
  const char* ClassName() const override { return "IncompleteClass"; }
};

// WM_USER has no handler here, so it falls through to HandleDefault. Calling the instance
// procedure directly needs no window.
ZV3_STOP_SCENARIO(HandleDefaultMissing) {
  Incomplete* object = new Incomplete(nullptr);
  CallWindowProcA(object->InstanceProc(), nullptr, WM_USER, 0, 0);
}

// EnsureClassRegistered itself exists; it stops on reaching FillClassInfo, which it needs to
// register the class.
ZV3_STOP_SCENARIO(FillClassInfoMissing) { (new Incomplete(nullptr))->EnsureClassRegistered(); }

ZV3_STOP_SCENARIO(CreateHandleMissing) { (new Incomplete(nullptr))->CreateHandle(); }

TEST(AbstractOperationTest, MissingOperationsAreRunTimeError211) {
  for (const char* scenario :
       {"HandleDefaultMissing", "FillClassInfoMissing", "CreateHandleMissing"}) {
    SCOPED_TRACE(scenario);
    const StopResult result = RunStopScenario(scenario);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 211);
    EXPECT_EQ(result.caption, "Error");
    EXPECT_TRUE(IsRunTimeErrorText(result.text, 211)) << result.text;
  }
}

}  // namespace
