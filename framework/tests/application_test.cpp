// The application: construction, the message loop and its translations.
#include "framework/application.h"

#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/tests/test_windows.h"
#include "tests/support/import_patch.h"
#include "tests/support/refused_calls.h"

// The second argument is the size in bytes of the function's stack arguments: one 4-byte pointer
// here, and twelve 4-byte arguments, so 48, for CreateWindowExA.
ZV3_IMPORT_SLOT(RegisterClassA, 4);
ZV3_IMPORT_SLOT(CreateWindowExA, 48);

namespace {

constexpr UINT kProbeMessage = WM_APP + 7;

// What the loop would do with everything queued now.
void PumpQueued(Application& application) {
  MSG message;
  // Stops when PumpOneMessage returns false, or after 100 rounds should messages keep coming, so a
  // queue that refills itself cannot hold up the test.
  for (int i = 0; i < 100 && application.PumpOneMessage(message); ++i) {
  }
}

TEST(ApplicationTest, BuildsCreatesAndShowsTheMainWindow) {
  Application application("Plain");
  ASSERT_NE(application.MainWindow(), nullptr);
  EXPECT_EQ(theApplication, &application);
  EXPECT_TRUE(IsWindowVisible(application.MainWindow()->Handle()));
  EXPECT_STREQ(application.MainWindow()->Title(), "Plain");
  application.MainWindow()->Destroy();
  EXPECT_EQ(application.MainWindow(), nullptr);
  // The tests share one thread and so one message queue: a WM_QUIT left here could end the loop of
  // a later test at once.
  DrainQueue(WM_QUIT);
}

TEST(ApplicationTest, MainWindowThatCannotBeCreatedIsDiscardedAndRunReturnsAtOnce) {
  ClearJournal();
  ProbeApplication application([] { return new UncreatableWindow; });
  EXPECT_EQ(application.MainWindow(), nullptr);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"uncreatable:teardown", "uncreatable:deleted"}));
  // Queued before Run() so that a loop which started after all would take it; the count of 1 below
  // shows that none did.
  PostThreadMessageA(GetCurrentThreadId(), kProbeMessage, 0, 0);
  application.Run();
  EXPECT_EQ(DrainQueue(kProbeMessage), 1);  // not taken
}

// A main window of a class of its own, not registered before.
class OwnClassWindow : public ProbeWindow {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the window; the tests pass literals.
  explicit OwnClassWindow(const char* className)
      : ProbeWindow(nullptr, "own class"), className(className) {}
  const char* ClassName() const override { return className; }
  const char* className;
};

TEST(ApplicationTest, MainWindowTheSystemRefusesIsDiscardedWithTheStepAndTheError) {
  {
    refusedError = ERROR_NOT_ENOUGH_MEMORY;
    // Holds for this block alone: the next block needs the real RegisterClassA to get as far as
    // creating the window.
    ImportPatch<decltype(&RegisterClassA)> patch(importSlotRegisterClassA, RefusedRegisterClassA);
    ProbeApplication application([] { return new OwnClassWindow("ZV3RefusedClass"); });
    EXPECT_EQ(application.MainWindow(), nullptr);
    EXPECT_EQ(application.DiscardedFailure().step, CreateStep::kWindowClass);
    EXPECT_EQ(application.DiscardedFailure().error, DWORD(ERROR_NOT_ENOUGH_MEMORY));
  }
  {
    // A different code from the first block's, so an error carried over from there could not pass.
    refusedError = ERROR_NOT_ENOUGH_QUOTA;
    ImportPatch<decltype(&CreateWindowExA)> patch(importSlotCreateWindowExA,
                                                  RefusedCreateWindowExA);
    ProbeApplication application([] { return new OwnClassWindow("ZV3RefusedWindow"); });
    EXPECT_EQ(application.MainWindow(), nullptr);
    EXPECT_EQ(application.DiscardedFailure().step, CreateStep::kWindow);
    EXPECT_EQ(application.DiscardedFailure().error, DWORD(ERROR_NOT_ENOUGH_QUOTA));
  }
  // The class that was registered after all serves the next window.
  ProbeApplication application([] { return new OwnClassWindow("ZV3RefusedWindow"); });
  // Windows refuses to register a name twice in one module, so creation has to cope with finding
  // the class already there.
  ASSERT_NE(application.MainWindow(), nullptr);
  EXPECT_EQ(application.DiscardedFailure().step, CreateStep::kNone);
  application.MainWindow()->Destroy();
  DrainQueue(WM_QUIT);
}

class CountingWindow : public ProbeWindow {
 public:
  using ProbeWindow::ProbeWindow;
  void Dispatch(Message& message) override {
    if (message.message == kProbeMessage) ++probes;
    if (message.message == WM_TIMER) PostQuitMessage(0);
    ProbeWindow::Dispatch(message);
  }
  int probes = 0;
};

Window* MakeCountingWindow() { return new CountingWindow(nullptr, "main"); }

TEST(ApplicationTest, QuitEndsTheLoopAfterItsIterationLeavingLaterMessages) {
  ProbeApplication application(MakeCountingWindow);
  DrainQueue(0);
  // Posted by hand to keep its place in the queue, ahead of the probe. PostQuitMessage would set a
  // flag that Windows reports only once the posted messages are gone, and the probe would be taken
  // first.
  PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
  PostMessageA(application.Main()->Handle(), kProbeMessage, 0, 0);
  application.Run();
  EXPECT_EQ(application.Main<CountingWindow>()->probes, 0);
  EXPECT_EQ(DrainQueue(kProbeMessage), 1);
  application.MainWindow()->Destroy();
  DrainQueue(WM_QUIT);
}

TEST(ApplicationTest, LoopWaitsInsteadOfSpinningWhenTheQueueIsEmpty) {
  ProbeApplication application(MakeCountingWindow);
  DrainQueue(0);
  SetTimer(application.Main()->Handle(), 1, 300, nullptr);
  application.Run();
  // A timer repeats until it is killed, and its next WM_TIMER would post another quit.
  KillTimer(application.Main()->Handle(), 1);
  // A loop that spun would have asked for idle work thousands of times.
  EXPECT_LT(application.idleCalls, 50);
  // A loop that offers no idle work at all would pass the upper bound with 0.
  EXPECT_GE(application.idleCalls, 1);
  application.MainWindow()->Destroy();
  DrainQueue(WM_QUIT);
}

TEST(ApplicationTest, DialogKeysOfTheActiveWindowAreNotDispatchedAgain) {
  ClearJournal();
  ProbeButton* first = nullptr;
  ProbeButton* second = nullptr;
  // The factory runs inside the constructor, so first and second are set by the time it returns.
  ProbeApplication application([&] {
    ProbeWindow* main = new ProbeWindow(nullptr, "main");
    main->SetFlags(KeyboardNavigation);
    first = new ProbeButton(main, "first", 401, 10);
    second = new ProbeButton(main, "second", 402, 100);
    return main;
  });
  const HWND main = application.MainWindow()->Handle();
  SetForegroundWindow(main);
  SetActiveWindow(main);
  PumpQueued(application);
  ASSERT_EQ(application.KeyboardWindow(), application.MainWindow());
  ASSERT_NE(second->Handle(), nullptr);  // the children were made in WM_CREATE
  SetFocus(first->Handle());
  // Clears what activation and focus queued, leaving the posted Tab as the message under test.
  DrainQueue(0);

  PostMessageA(first->Handle(), WM_KEYDOWN, VK_TAB, 0);
  PumpQueued(application);
  EXPECT_EQ(GetFocus(), second->Handle());  // the dialog manager moved it
  EXPECT_TRUE(Journal().empty());           // and the key went no further

  // Another window becomes the active one.
  const HWND other = CreateWindowExA(0, "Static", "other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50,
                                     nullptr, nullptr, ModuleInstance(), nullptr);
  // A plain system window with no window object behind it, so KeyboardWindow() has nothing to
  // return and the Tab below is dispatched as an ordinary key.
  SetForegroundWindow(other);
  SetActiveWindow(other);
  PumpQueued(application);
  EXPECT_EQ(application.KeyboardWindow(), nullptr);
  PostMessageA(second->Handle(), WM_KEYDOWN, VK_TAB, 0);
  PumpQueued(application);
  EXPECT_EQ(Journal(), std::vector<std::string>{"second:WM_KEYDOWN"});
  DestroyWindow(other);
  application.MainWindow()->Destroy();
  DrainQueue(WM_QUIT);
}

}  // namespace
