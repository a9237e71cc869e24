// Dialogs from resource templates: binding, OK and Cancel whichever way they
// come, the close box, the end of the session, modal and modeless runs.
#include "framework/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/application.h"
#include "framework/list_box.h"
#include "framework/tests/test_dialog_ids.h"
#include "framework/tests/test_windows.h"

namespace {

using Strings = std::vector<std::string>;

// A list box bound to a template control that may refuse to close.
class ProbeList : public ListBox {
 public:
  ProbeList(WindowObject* parent, int id) : ListBox(parent, id, FromTemplate()) {}
  bool MayClose() override {
    Journal().push_back("list:may close? " + std::string(mayClose ? "yes" : "no"));
    return mayClose;
  }
  uint32_t ExchangeData(void* part, int direction) override {
    // Loads go unrecorded, so the expected journals show just the collecting that follows an
    // accepted OK.
    if (direction == ExchangeCollect) Journal().push_back("list:collect");
    return ListBox::ExchangeData(part, direction);
  }
  bool mayClose = true;

 protected:
  // Protected, so the tests cannot delete the list directly; it goes with its dialog, and the
  // entry shows when.
  ~ProbeList() override { Journal().push_back("list:deleted"); }
};

// A dialog that notes the changes its edits tell it of.
class NoticeDialog : public ScriptedDialog {
 public:
  using ScriptedDialog::ScriptedDialog;
  void HandleChildNotice(Message& message, int id) override {
    if (HIWORD(message.wParam) == EN_CHANGE)
      Journal().push_back("dialog:change " + std::to_string(id));
    ScriptedDialog::HandleChildNotice(message, id);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application member is constructed before SetUp runs, and its failed main window has
    // already written to the journal. Clearing it here keeps those entries out of the expected
    // lists.
    ClearJournal();
    owner = new ProbeWindow(nullptr, "owner");
    ASSERT_TRUE(owner->CreateHandle());
  }
  void TearDown() override { owner->Destroy(); }

  INT_PTR Run(Dialog* dialog) {
    // RunDialog is the application's; a bare one without a main window will do.
    return application.RunDialog(dialog);
  }

  ScriptedDialog* Full(std::function<void(ScriptedDialog&)> script) {
    return new ScriptedDialog(owner, MAKEINTRESOURCEA(TEST_DIALOG_FULL), std::move(script));
  }

  ProbeApplication application{[] { return new UncreatableWindow; }};
  ProbeWindow* owner = nullptr;
};

TEST_F(DialogTest, TemplateByNumberIsKeptAndANameIsCopied) {
  Dialog* numbered = new ScriptedDialog(owner, MAKEINTRESOURCEA(TEST_DIALOG_FULL), nullptr);
  // A template number travels inside the pointer value itself, so it is compared as a pointer and
  // must not be read as a string.
  EXPECT_EQ(numbered->TemplateName(), MAKEINTRESOURCEA(TEST_DIALOG_FULL));
  char name[] = "NAMEDDIALOG";
  ScriptedDialog* named = new ScriptedDialog(owner, name, [](ScriptedDialog& d) {
    d.Post(WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(d.Item(IDOK)));
  });
  EXPECT_NE(named->TemplateName(), name);
  EXPECT_STREQ(named->TemplateName(), "NAMEDDIALOG");
  // Changed before the run, so the template is found only if the dialog uses its own copy.
  name[0] = 'X';  // the dialog's copy is its own
  EXPECT_EQ(Run(named), IDOK);
  // A dialog that is run is destroyed by the run; this one never was, so the test has to do it.
  numbered->Destroy();
}

TEST_F(DialogTest, OkButtonEndsWithOneAfterCollectingAndTheObjectIsGone) {
  ScriptedDialog* dialog = Full([](ScriptedDialog& d) {
    EXPECT_TRUE(d.IsModal());
    EXPECT_FALSE(d.HasFlags(KeyboardNavigation));  // the dialog manager does the keys
    // Posted, not sent: the script runs during initialisation, and the command waits in the queue
    // until the modal loop takes it.
    d.Post(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d.Item(IDOK)));
  });
  // The pointer is not kept because the list belongs to the dialog and is deleted with it.
  new ProbeList(dialog, TEST_LIST);
  StringList none;
  ListBoxPart part = {&none, {-1}};
  dialog->SetDataBuffer(&part);
  EXPECT_EQ(Run(dialog), IDOK);
  // The order matters: the children are asked before anything is collected, so a refusal leaves
  // the caller's data as it was, and collecting comes before the controls are gone.
  EXPECT_EQ(Journal(), (Strings{"dialog:init", "dialog:ok", "list:may close? yes", "list:collect",
                                "list:deleted", "dialog:deleted"}));
}

TEST_F(DialogTest, OkRefusedByAChildLeavesTheDialogOpen) {
  ProbeList* list = nullptr;
  ScriptedDialog* dialog = Full([&](ScriptedDialog& d) {
    d.Post(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d.Item(IDOK)));
    // The refused OK leaves the loop running, so without this second message Run would not return.
    // Cancelling neither asks the list nor collects from it, hence the single question in the
    // journal.
    d.Post(WM_CLOSE);  // then the close box
  });
  list = new ProbeList(dialog, TEST_LIST);
  list->mayClose = false;
  EXPECT_EQ(Run(dialog), IDCANCEL);
  EXPECT_EQ(Journal(), (Strings{"dialog:init", "dialog:ok", "list:may close? no", "dialog:cancel",
                                "list:deleted", "dialog:deleted"}));
}

TEST_F(DialogTest, CloseBoxEndsWithTwo) {
  ScriptedDialog* dialog = Full([](ScriptedDialog& d) { d.Post(WM_SYSCOMMAND, SC_CLOSE); });
  EXPECT_EQ(Run(dialog), IDCANCEL);
  EXPECT_EQ(Journal()[1], "dialog:cancel");
}

TEST_F(DialogTest, EscapeCancelsThroughTheControlWithIdTwo) {
  ScriptedDialog* dialog = Full([](ScriptedDialog& d) { d.Post(WM_KEYDOWN, VK_ESCAPE); });
  EXPECT_EQ(Run(dialog), IDCANCEL);
  EXPECT_EQ(Journal(), (Strings{"dialog:init", "dialog:cancel", "dialog:deleted"}));
}

TEST_F(DialogTest, EscapeWithoutAControlWithIdTwoClimbsToTheParent) {
  ScriptedDialog* dialog =
      new ScriptedDialog(owner, MAKEINTRESOURCEA(TEST_DIALOG_NO_CANCEL), [](ScriptedDialog& d) {
        // The dialog manager turns Escape into a command with id 2 and the handle of the control
        // with that id. There is none in this template, so the handle is null, just as in the
        // command posted next.
        d.Post(WM_KEYDOWN, VK_ESCAPE);
        d.Post(WM_COMMAND, IDCANCEL, 0);
        d.Post(WM_CLOSE);
      });
  EXPECT_EQ(Run(dialog), IDCANCEL);
  // Both commands without a control went to the owner; only the close box
  // ended the plain dialog.
  EXPECT_EQ(Journal(), (Strings{"dialog:init", "owner:command 2", "owner:command 2",
                                "dialog:cancel", "dialog:deleted"}));
}

TEST_F(DialogTest, MissingTemplateGivesMinusOneAndTheObjectIsDestroyed) {
  ScriptedDialog* dialog =
      new ScriptedDialog(owner, MAKEINTRESOURCEA(TEST_DIALOG_MISSING), nullptr);
  EXPECT_EQ(Run(dialog), -1);
  // No "dialog:init" precedes the deletion, as the window never came into being.
  EXPECT_EQ(Journal(), Strings{"dialog:deleted"});
  EXPECT_EQ(Run(nullptr), IDCANCEL);
}

TEST_F(DialogTest, ChildWhoseIdIsMissingStopsTheBinding) {
  ListBox* bound = nullptr;
  ListBox* missing = nullptr;
  ComboBox* after = nullptr;
  // Captures by reference because the controls can be constructed only once the dialog exists. The
  // script runs inside Run, when all three pointers have been set.
  ScriptedDialog* dialog = Full([&](ScriptedDialog& d) {
    EXPECT_NE(bound->Handle(), nullptr);
    EXPECT_EQ(missing->Handle(), nullptr);
    EXPECT_EQ(after->Handle(), nullptr);  // never bound
    d.Post(WM_CLOSE);
  });
  bound = new ListBox(dialog, TEST_LIST, FromTemplate());
  missing = new ListBox(dialog, TEST_MISSING_CONTROL, FromTemplate());
  after = new ComboBox(dialog, TEST_COMBO, 0, FromTemplate());
  EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(DialogTest, TemplateEditTextAndButtonAreBoundAndTheEditTellsItsChanges) {
  Edit* edit = nullptr;
  StaticText* text = nullptr;
  Button* ok = nullptr;
  NoticeDialog* dialog =
      new NoticeDialog(owner, MAKEINTRESOURCEA(TEST_DIALOG_TEXTS), [&](ScriptedDialog& d) {
        edit->SetText("3,9083e-3");
        EXPECT_EQ(edit->GetTextLength(), 9);
        char typed[16] = {};
        EXPECT_EQ(edit->GetText(typed, sizeof typed), 9);
        EXPECT_STREQ(typed, "3,9083e-3");
        text->SetText("fit");
        char shown[16] = {};
        GetWindowTextA(d.Item(TEST_TEXT), shown, sizeof shown);
        EXPECT_STREQ(shown, "fit");
        ok->Enable(false);
        EXPECT_FALSE(ok->IsEnabled());
        EXPECT_FALSE(IsWindowEnabled(d.Item(IDOK)));
        ok->Enable(true);
        EXPECT_TRUE(IsWindowEnabled(d.Item(IDOK)));
        d.Post(WM_CLOSE);
      });
  edit = new Edit(dialog, TEST_EDIT, FromTemplate());
  text = new StaticText(dialog, TEST_TEXT, kNoExchangeText, FromTemplate());
  ok = new Button(dialog, IDOK, FromTemplate());
  EXPECT_STREQ(edit->ClassName(), "Edit");
  EXPECT_EQ(Run(dialog), IDCANCEL);
  EXPECT_EQ(Journal(),
            (Strings{"dialog:init", "dialog:change 12", "dialog:cancel", "dialog:deleted"}));
}

TEST_F(DialogTest, EndOfSessionAnswerIsInvertedForTheDialogManager) {
  // Modeless: no modal loop runs, so only the children decide.
  ScriptedDialog* dialog = Full(nullptr);
  ProbeList* list = new ProbeList(dialog, TEST_LIST);
  ASSERT_TRUE(dialog->CreateHandle());
  const HWND window = dialog->Handle();
  // Calls the procedure directly to see the value the dialog manager receives; SendMessage would
  // return the final answer to the message instead.
  auto answer = [&] {
    return CallWindowProcA(dialog->InstanceProc(), window, WM_QUERYENDSESSION, 0, 0);
  };
  EXPECT_EQ(answer(), 0);  // not handled: the dialog manager lets the session end
  list->mayClose = false;
  EXPECT_EQ(answer(), 1);  // handled, with the message result 0: refused
  EXPECT_TRUE(IsWindow(window));
  list->mayClose = true;
  dialog->Destroy();
}

TEST_F(DialogTest, ModelessDialogHasDialogKeysAndClosesItself) {
  ScriptedDialog* dialog = Full(nullptr);
  ASSERT_TRUE(dialog->CreateHandle());
  EXPECT_FALSE(dialog->IsModal());
  EXPECT_TRUE(dialog->HasFlags(KeyboardNavigation));
  // Kept apart from the object, because OK deletes the dialog and the pointer must not be used
  // after the command below.
  const HWND window = dialog->Handle();
  EXPECT_TRUE(IsWindow(window));
  // Sent because no message loop runs in this test; the dialog has closed and deleted itself by
  // the time the call returns.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Journal(), (Strings{"dialog:init", "dialog:ok", "dialog:deleted"}));
}

}  // namespace
