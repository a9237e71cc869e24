// Value fields, the self-filling boxes and the "MODBUS RTU" dialog.
#include "config/value_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/comm_settings_dialog.h"
#include "config/tests/dialog_script.h"
#include "config/tests/label_text.h"
#include "framework/application.h"
#include "resource_ids.h"

namespace {

class Host : public Window {
 public:
  Host() : Window(nullptr, "host") {}
};

// Each test gets its own host, whose window exists before the test adds controls to it.
class ValueControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host->CreateHandle()); }
  void TearDown() override { host->Destroy(); }

  std::string TextOf(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  // Reads the rows back from the box itself, so a box that sorted them would show its own order
  // here.
  std::vector<std::string> Rows(ComboBox* box) {
    std::vector<std::string> rows;
    for (int i = 0; i < box->GetCount(); ++i) {
      char text[16] = {};
      box->GetString(text, i);
      rows.push_back(text);
    }
    return rows;
  }

  Host* host = new Host;
};

TEST_F(ValueControlsTest, DisplayIsASunkenRightAlignedFieldShowingValueTexts) {
  ValueDisplay* display = new ValueDisplay(host, "", 10, 10, 100, 20);
  EXPECT_EQ(display->Style(), 0x50020002u);
  EXPECT_EQ(display->ExStyle(), 0x200u);
  EXPECT_EQ(display->ControlId(), 0);
  ASSERT_TRUE(display->CreateHandle());
  // The smallest int, written as a difference because 2147483648 alone does not fit an int.
  display->ShowInt(-2147483647 - 1);
  EXPECT_EQ(TextOf(display->Handle()), "-2147483648");
  display->ShowReal(2, 108.5f);
  EXPECT_EQ(TextOf(display->Handle()), "108.50");
  // Rounds to zero at two decimals, yet the sign stays in the text.
  display->ShowReal(2, -0.001f);
  EXPECT_EQ(TextOf(display->Handle()), "-0.00");
  // The high byte 0 stands before the point and the low byte 0xFF after it, in lower-case hex.
  display->ShowVersion(0x00FF);
  EXPECT_EQ(TextOf(display->Handle()), "0.ff");
}

TEST_F(ValueControlsTest, BoxesFillThemselvesInRowOrderEvenWhenSorted) {
  // The default combo box style sorts; the rows must stay in value order.
  auto* address = new AddressComboBox(host, 10, 10, 75, 200, 105, kNoExchangeText, false);
  auto* baud = new BaudComboBox(host, 10, 40, 75, 200, 106, kNoExchangeText, false);
  auto* parity = new ParityComboBox(host, 10, 70, 75, 200, 107, kNoExchangeText, false);
  ASSERT_TRUE(host->CreateChildren());
  const std::vector<std::string> addresses = Rows(address);
  ASSERT_EQ(addresses.size(), 247u);
  EXPECT_EQ(addresses[0], "1");
  // Row i holds address i + 1. Sorted as text, the rows would run "1", "10", "100", "101" and so
  // on, and row 9 would be "107".
  EXPECT_EQ(addresses[9], "10");
  EXPECT_EQ(addresses[246], "247");
  EXPECT_EQ(Rows(baud), (std::vector<std::string>{"1200", "2400", "4800", "9600", "19200", "38400",
                                                  "57600", "115200"}));
  EXPECT_EQ(Rows(parity), (std::vector<std::string>{"None", "Odd", "Even", "Mark"}));
}

struct DialogView {
  std::string baud, parity, address;
};

// The window text of each box is its selected row, and the results stand in the order of
// DialogView's fields.
DialogView ViewOf(HWND dialog) {
  auto selected = [&](int id) {
    char text[16] = {};
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return std::string(text);
  };
  return {selected(ZV3_COMM_BAUD), selected(ZV3_COMM_PARITY), selected(ZV3_COMM_ADDRESS)};
}

// CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so a choice made here counts only when the
// dialog reads its boxes. Row -1 clears the selection.
void Choose(HWND dialog, int id, int row) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, row, 0); }

class CommSettingsDialogTest : public ValueControlsTest {
 protected:
  // Each call makes a new dialog on the same `settings`, so a test sets them before the call and
  // checks them after it. `actions` gets the dialog's window, and the result is the code the
  // dialog ended with.
  INT_PTR Run(std::function<void(HWND)> actions) {
    return RunDialogScripted(application, new CommSettingsDialog(host, &settings), "MODBUS RTU",
                             std::move(actions));
  }
  // Runs dialogs; has no main window of its own.
  class DialogHost : public Application {
   public:
    DialogHost() : Application("dialog host", DeferStart()) {}
  };
  DialogHost application;
  CommSettings settings = kDefaultCommSettings;
};

TEST_F(CommSettingsDialogTest, ShowsTheSettingsAndTakesTheNewOnesOnOk) {
  DialogView shown;
  const INT_PTR code = Run([&](HWND dialog) {
    // Taken before the choices below, which would overwrite the texts the dialog opened with.
    shown = ViewOf(dialog);
    Choose(dialog, ZV3_COMM_BAUD, 7);
    Choose(dialog, ZV3_COMM_PARITY, 0);
    Choose(dialog, ZV3_COMM_ADDRESS, 246);
    // Posted rather than sent, so the script returns before the dialog handles the click. The
    // parameters are those of a real button click: id and notice code, then the button's window.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_EQ(shown.baud, "19200");
  EXPECT_EQ(shown.parity, "Even");
  EXPECT_EQ(shown.address, "1");
  EXPECT_EQ(code, IDOK);
  // Baud rate and parity are kept as row numbers, the address as its value: row 246 gives 247.
  EXPECT_EQ(settings.baudIndex, 7);
  EXPECT_EQ(settings.parityIndex, 0);
  EXPECT_EQ(settings.address, 247);
}

TEST_F(CommSettingsDialogTest, EscapeAndTheCloseBoxCancelAndKeepTheSettings) {
  for (UINT how : {UINT(WM_KEYDOWN), UINT(WM_CLOSE)}) {
    // Set again for each way of closing. Baud row 3 and address 17 differ from the rows chosen
    // below, so a dialog that stored its boxes on cancel would be noticed.
    settings = {3, 1, 17};
    const INT_PTR code = Run([how](HWND dialog) {
      Choose(dialog, ZV3_COMM_BAUD, 0);
      Choose(dialog, ZV3_COMM_ADDRESS, 0);
      // Posted, so that the key comes through the message loop; only the key message carries a key
      // code.
      PostMessageA(dialog, how, how == WM_KEYDOWN ? VK_ESCAPE : 0, 0);
    });
    EXPECT_EQ(code, IDCANCEL) << how;
    EXPECT_EQ(settings.baudIndex, 3);
    EXPECT_EQ(settings.parityIndex, 1);
    EXPECT_EQ(settings.address, 17);
  }
}

TEST_F(CommSettingsDialogTest, OkWithABoxWithoutASelectionKeepsThatValueAndTakesTheOthers) {
  // Each case clears one box. Its expected settings hold the starting value, from {3, 1, 17}, in
  // that field and the chosen values, from {7, 0, 247}, in the other two.
  const struct {
    int cleared;
    CommSettings expected;  // baud row 7, parity row 0 and address row 246 chosen elsewhere
  } cases[] = {
      {ZV3_COMM_BAUD, {3, 0, 247}},
      {ZV3_COMM_PARITY, {7, 1, 247}},
      {ZV3_COMM_ADDRESS, {7, 0, 17}},
  };
  for (const auto& c : cases) {
    settings = {3, 1, 17};
    const INT_PTR code = Run([&](HWND dialog) {
      Choose(dialog, ZV3_COMM_BAUD, 7);
      Choose(dialog, ZV3_COMM_PARITY, 0);
      Choose(dialog, ZV3_COMM_ADDRESS, 246);
      // Must follow the choices, since choosing a row would give the cleared box a selection
      // again.
      Choose(dialog, c.cleared, -1);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    SCOPED_TRACE(c.cleared);
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(settings.baudIndex, c.expected.baudIndex);
    EXPECT_EQ(settings.parityIndex, c.expected.parityIndex);
    EXPECT_EQ(settings.address, c.expected.address);
  }
}

TEST_F(CommSettingsDialogTest, EveryLabelShowsItsWholeTextOnOneLine) {
  std::vector<LabelFit> fits;
  Run([&](HWND dialog) {
    // Measured while the dialog is up; its label windows are gone once Run returns.
    for (HWND label : LabelsOf(dialog))
      fits.push_back(MeasureLabel(label));
    PostMessageA(dialog, WM_CLOSE, 0, 0);
  });
  // Without this count, a dialog in which no label was found would pass the loop below.
  ASSERT_EQ(fits.size(), 3u);  // "Rychlost", "Parita", "Adresa"
  for (const LabelFit& fit : fits) {
    EXPECT_TRUE(fit.Fits()) << fit.text << ": " << fit.extent.cx << " x " << fit.extent.cy << " in "
                            << fit.client.right << " x " << fit.client.bottom;
  }
}

TEST_F(CommSettingsDialogTest, DialogAndItsLabelsAreLightGrey) {
  LRESULT dialogBrush = 0, labelBrush = 0;
  COLORREF labelBackground = 0;
  Run([&](HWND dialog) {
    HDC context = GetDC(dialog);
    // Asks the dialog for its colours as Windows does before painting: the answer is a brush, and
    // the handler may also set colours in the context passed along.
    dialogBrush = SendMessageA(dialog, WM_CTLCOLORDLG, WPARAM(context), LPARAM(dialog));
    labelBrush = SendMessageA(dialog, WM_CTLCOLORSTATIC, WPARAM(context), 0);
    // Read before the context is released, as the background colour is a state of that context.
    labelBackground = GetBkColor(context);
    ReleaseDC(dialog, context);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
  });
  // A stock brush has one handle, so comparing handles is enough.
  const LRESULT grey = reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
  EXPECT_EQ(dialogBrush, grey);
  EXPECT_EQ(labelBrush, grey);
  EXPECT_EQ(labelBackground, RGB(192, 192, 192));
}

}  // namespace
