#include "config/trend_window.h"

// clang-format off
#include "framework/win32.h"
#include <commdlg.h>
// clang-format on

#include <iterator>
#include <string>

#include "config/trend_csv.h"
#include "config/trend_layout.h"
#include "config/trend_time_axis.h"
#include "framework/application.h"
#include "framework/framework.h"
#include "framework/modal_loop.h"
#include "texts/number_text.h"
#include "texts/ui_texts.h"

using namespace trend;

namespace {

// A window with a caption and a sizing frame, as an overlapped one, but a
// pop-up: Wine keeps only an owned pop-up above its owner and hides it when
// the owner is minimised, as Windows does with every owned window.
constexpr uint32_t kTrendStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                 WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
// A pop-up gets no place from the system: it opens this far down and to
// the right of its owner's corner.
constexpr int kCascade = 40;
constexpr char kCsvExtension[] = "csv";

// The controls above the panes.
constexpr int kControlTop = 8, kLabelTop = 12, kRowHeight = 18, kListHeight = 120;
constexpr int kLabelLeft = 10, kLabelWidth = 50;
constexpr int kSpanLeft = 65, kSpanWidth = 80;
constexpr int kSaveLeft = 160, kSaveWidth = 80, kSaveHeight = 24;

// The whole text, or nothing: a file that cannot be written whole is
// removed again.
bool WriteWholeFile(const char* path, const std::string& text) {
  const HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  const bool closed = CloseHandle(file);
  if (whole && closed) return true;
  DeleteFileA(path);
  return false;
}

}  // namespace

TrendWindow::TrendWindow(WindowObject* owner, const TrendRing& readings, TrendWindow** link)
    : Window(owner, ui::kTrendCaption), readings(readings), link(link) {
  // Top-level, though it has a parent: the parent is its owner.
  style = kTrendStyle;
  RECT owners = {};
  GetWindowRect(owner->Handle(), &owners);
  x = owners.left + kCascade;
  y = owners.top + kCascade;
  width = kInitialWidth;
  height = kInitialHeight;
  new StaticText(this, ui::kTrendSpanLabel, kLabelLeft, kLabelTop, kLabelWidth, kRowHeight, 0,
                 kNoExchangeText);
  spanBox = new ComboBox(this, kSpanLeft, kControlTop, kSpanWidth, kListHeight, kSpanBox,
                         kNoExchangeText, false);
  spanBox->RemoveStyle(CBS_SORT);  // rows in the order of kSpanMinutes
  new Button(this, ui::kTrendSaveButton, kSaveLeft, kControlTop, kSaveWidth, kSaveHeight,
             kSaveButton);
  SetFlags(KeyboardNavigation);
}

void TrendWindow::Teardown() {
  if (link != nullptr) *link = nullptr;
  ReleaseBuffer();
  // Gone without a deactivation (its owner took it down): the message loop
  // must not hand keys to it.
  if (theApplication != nullptr && theApplication->KeyboardWindow() == this) {
    theApplication->SetKeyboardWindow(nullptr);
  }
  Window::Teardown();
}

void TrendWindow::PrepareWindow() {
  Window::PrepareWindow();
  const auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  ForEachChild([font](WindowObject* control) { control->SetFont(font); });
  for (int minutes : kSpanMinutes) {
    char number[kIntTextSize];
    FormatInt(number, minutes);
    spanBox->AddString((std::string(number) + ui::kTrendSpanUnit).c_str());
  }
  spanBox->SetSelIndex(kDefaultSpanRow);
}

void TrendWindow::Dispatch(Message& message) {
  switch (message.message) {
    case WM_ERASEBKGND: message.result = 1; break;  // the paint covers it all
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(message.lParam);
      limits->ptMinTrackSize = {kMinWidth, kMinHeight};
      message.result = 0;
      break;
    }
    default: Window::Dispatch(message); break;
  }
}

void TrendWindow::HandleChildNotice(Message& message, int id) {
  switch (id) {
    case kSpanBox:
      if (HIWORD(message.wParam) == CBN_SELCHANGE) Refresh();
      break;
    case kSaveButton: Save(); break;
    default: Window::HandleChildNotice(message, id); break;
  }
}

void TrendWindow::Paint(PAINTSTRUCT& paint) {
  RECT client;
  GetClientRect(handle, &client);
  if (client.right <= 0 || client.bottom <= 0) return;  // minimised
  PrepareBuffer(paint.hdc, client.right, client.bottom);
  if (buffer == nullptr) return;
  painter.Paint(bufferDc, client, readings, TrendNowMs(), SpanMs());
  const RECT& area = paint.rcPaint;
  BitBlt(paint.hdc, area.left, area.top, area.right - area.left, area.bottom - area.top, bufferDc,
         area.left, area.top, SRCCOPY);
}

void TrendWindow::PrepareBuffer(HDC screen, int wantedWidth, int wantedHeight) {
  if (buffer != nullptr && bufferWidth == wantedWidth && bufferHeight == wantedHeight) return;
  ReleaseBuffer();
  bufferDc = CreateCompatibleDC(screen);
  buffer = CreateCompatibleBitmap(screen, wantedWidth, wantedHeight);
  if (bufferDc == nullptr || buffer == nullptr) {
    ReleaseBuffer();
    return;
  }
  bufferBefore = SelectObject(bufferDc, buffer);
  bufferWidth = wantedWidth;
  bufferHeight = wantedHeight;
}

void TrendWindow::ReleaseBuffer() {
  if (bufferDc != nullptr && bufferBefore != nullptr) SelectObject(bufferDc, bufferBefore);
  if (buffer != nullptr) DeleteObject(buffer);
  if (bufferDc != nullptr) DeleteDC(bufferDc);
  bufferDc = nullptr;
  buffer = nullptr;
  bufferBefore = nullptr;
  bufferWidth = bufferHeight = 0;
}

void TrendWindow::HandleSizeMsg(Message& message) {
  // The buffer follows at the next paint; a minimised window keeps none.
  if (message.wParam == SIZE_MINIMIZED) ReleaseBuffer();
  Window::HandleSizeMsg(message);
}

// Below the controls, which stay as they are.
void TrendWindow::Refresh() {
  RECT client;
  GetClientRect(handle, &client);
  client.top = kToolbarHeight;
  InvalidateRect(handle, &client, FALSE);
}

void TrendWindow::BringToFront() {
  if (IsIconic(handle)) ShowWindow(handle, SW_RESTORE);
  SetForegroundWindow(handle);
}

int64_t TrendWindow::SpanMs() {
  const int row = spanBox->GetSelIndex();
  const bool listed = row >= 0 && row < int(std::size(kSpanMinutes));
  return kSpanMinutes[listed ? row : kDefaultSpanRow] * kMsPerMinute;
}

void TrendWindow::Save() {
  char path[MAX_PATH] = "";
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = handle;
  dialog.lpstrFilter = ui::kTrendSaveFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = ui::kTrendSaveTitle;
  dialog.lpstrDefExt = kCsvExtension;
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  bool chosen;
  {
    // The dialog's loop runs under this window: it refuses to close meanwhile.
    ModalLoop loop(this);
    chosen = GetSaveFileNameA(&dialog);
  }
  if (chosen && !WriteWholeFile(path, TrendCsv(readings))) {
    ShowMessage((std::string(ui::kTrendSaveFailed) + "\n" + path).c_str(), ui::kTrendCaption,
                MB_ICONERROR | MB_OK);
  }
}
