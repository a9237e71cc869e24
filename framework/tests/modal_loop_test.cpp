// Closing while a modal loop runs under a window: a dialog run by
// RunDialog, and a message box opened by a handler. The window refuses to
// close until the loop has returned, whatever asks (WM_CLOSE, the exit
// command, the end of the session); afterwards the same request closes it.
#include "framework/modal_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/tests/test_dialog_ids.h"
#include "framework/tests/test_windows.h"
#include "tests/support/window_shows.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kBoxCaption[] = "Modal box";

// Close requests as other programs send them to the main window.
void PostCloseRequests(HWND main) {
  PostMessageA(main, WM_CLOSE, 0, 0);
  PostMessageA(main, WM_COMMAND, ExitCommandId, 0);
}

bool Has(const Strings& journal, const std::string& entry) {
  return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

class ModalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJournal();
    main = application.Main();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    if (application.MainWindow() != nullptr) application.MainWindow()->Destroy();
    DrainQueue(WM_QUIT);
  }
  LRESULT EndOfSession(HWND window, WNDPROC procedure) {
    return CallWindowProcA(procedure, window, WM_QUERYENDSESSION, 0, 0);
  }
  // After the loop: the main window is whole, allows the end of the
  // session, and closes on WM_CLOSE.
  void ExpectClosesNow() {
    EXPECT_EQ(application.MainWindow(), main);
    EXPECT_FALSE(Has(Journal(), "main:teardown"));
    EXPECT_EQ(SendMessageA(main->Handle(), WM_QUERYENDSESSION, 0, 0), 1);
    SendMessageA(main->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(application.MainWindow(), nullptr);
  }

  ProbeApplication application;
  ProbeWindow* main = nullptr;
};

TEST_F(ModalLoopTest, DialogAndMainWindowRefuseToCloseWhileTheDialogRuns) {
  LRESULT mainSession = -1, dialogSession = -1;
  ScriptedDialog* dialog =
      new ScriptedDialog(main, MAKEINTRESOURCEA(TEST_DIALOG_FULL), [&](ScriptedDialog& d) {
        mainSession = EndOfSession(main->Handle(), main->InstanceProc());
        dialogSession = EndOfSession(d.Handle(), d.InstanceProc());
        PostCloseRequests(main->Handle());
        d.Post(WM_COMMAND, ExitCommandId);  // climbs to the main window
        d.Post(WM_CLOSE);                   // then the user closes the dialog
      });
  EXPECT_EQ(application.RunDialog(dialog), IDCANCEL);
  EXPECT_EQ(mainSession, 0);    // refused
  EXPECT_EQ(dialogSession, 1);  // a dialog procedure's "handled": refused
  // Both exit commands reached the main window, which stayed; only the
  // close box ended the dialog, and RunDialog deleted it once.
  EXPECT_EQ(Journal(), (Strings{"dialog:init", "main:command 65300", "main:command 65300",
                                "dialog:cancel", "dialog:deleted"}));
  ExpectClosesNow();
}

TEST_F(ModalLoopTest, MainWindowRefusesToCloseWhileAHandlersMessageBoxIsOpen) {
  LRESULT session = -1;
  WhenWindowShows(kBoxCaption, [&](HWND box) {
    session = EndOfSession(main->Handle(), main->InstanceProc());
    PostCloseRequests(main->Handle());
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(main->ShowMessage("text", kBoxCaption, MB_OK), IDOK);
  // The handler goes on with its window.
  EXPECT_EQ(session, 0);
  EXPECT_TRUE(IsWindow(main->Handle()));
  ExpectClosesNow();
}

TEST_F(ModalLoopTest, LoopRunsUnderItsOwnerAndEveryWindowAboveItOnly) {
  ProbeWindow* child = new ProbeWindow(main, "child");
  ProbeWindow* other = new ProbeWindow(nullptr, "other");
  {
    ModalLoop outer(main);
    EXPECT_TRUE(ModalLoop::RunsUnder(main));
    EXPECT_FALSE(ModalLoop::RunsUnder(child));
    {
      ModalLoop inner(child);
      EXPECT_TRUE(ModalLoop::RunsUnder(child));
      EXPECT_FALSE(ModalLoop::RunsUnder(other));
    }
    EXPECT_FALSE(ModalLoop::RunsUnder(child));
    EXPECT_TRUE(ModalLoop::RunsUnder(main));
  }
  EXPECT_FALSE(ModalLoop::RunsUnder(main));
  other->Destroy();
}

}  // namespace
