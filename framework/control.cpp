#include "framework/control.h"

#include "runtime/run_time_error.h"

namespace {

constexpr char kButtonClass[] = "Button";
constexpr char kStaticClass[] = "Static";
constexpr char kEditClass[] = "Edit";

constexpr uint32_t kControlStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;    // 0x50030000
constexpr uint32_t kGroupBoxStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;  // 0x50020007
constexpr uint32_t kButtonStyle = kControlStyle | BS_PUSHBUTTON;                     // 0x50030000
constexpr uint32_t kCheckBoxStyle = kControlStyle | BS_AUTOCHECKBOX;                 // 0x50030003
constexpr uint32_t kStaticTextStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;    // 0x50020000

constexpr uint32_t kCheckPartSize = 4;

}  // namespace

Control::Control(WindowObject* parent, const char* text, int left, int top, int w, int h,
                 int controlId)
    : Window(parent, text) {
  style = kControlStyle;
  x = left;
  y = top;
  width = w;
  height = h;
  id = controlId;
}

Control::Control(WindowObject* parent, int controlId, FromTemplate)
    : Window(parent, controlId, FromTemplate()) {}

// Answers true with nothing registered, because the system provides these classes.
bool Control::EnsureClassRegistered() { return true; }

// A plain Control has no system class to name, so the call ends in a run-time error.
[[gnu::noinline]] const char* Control::ClassName() const {
  RUN_TIME_ERROR(run_time_error::kAbstractCall);
}

void Control::HandlePaintMsg(Message& message) { HandleDefault(message); }

GroupBox::GroupBox(WindowObject* parent, const char* text, int x, int y, int width, int height,
                   int id)
    : Control(parent, text, x, y, width, height, id) {
  // Replaces the style set by Control and so drops WS_TABSTOP: a group box is a frame, not a stop
  // for the Tab key.
  style = kGroupBoxStyle;
}

const char* GroupBox::ClassName() const { return kButtonClass; }

Button::Button(WindowObject* parent, const char* text, int x, int y, int width, int height, int id)
    : Control(parent, text, x, y, width, height, id) {
  style = kButtonStyle;
}

Button::Button(WindowObject* parent, int id, FromTemplate) : Control(parent, id, FromTemplate()) {}

const char* Button::ClassName() const { return kButtonClass; }

CheckBox::CheckBox(WindowObject* parent, const char* text, int x, int y, int width, int height,
                   int id)
    : Button(parent, text, x, y, width, height, id) {
  style = kCheckBoxStyle;
}

// A direction that is neither collect nor load touches neither the buffer nor the window and just
// yields the size.
uint32_t CheckBox::ExchangeData(void* part, int direction) {
  auto* state = static_cast<int32_t*>(part);
  if (direction == ExchangeCollect) *state = int32_t(GetCheck());
  if (direction == ExchangeLoad) SetCheck(WPARAM(*state));
  return kCheckPartSize;
}

StaticText::StaticText(WindowObject* parent, const char* text, int x, int y, int width, int height,
                       int id, int32_t textLength)
    : Control(parent, text, x, y, width, height, id), textLength(textLength) {
  style = kStaticTextStyle;
}

StaticText::StaticText(WindowObject* parent, int id, int32_t textLength, FromTemplate)
    : Control(parent, id, FromTemplate()), textLength(textLength) {}

const char* StaticText::ClassName() const { return kStaticClass; }

uint32_t StaticText::ExchangeData(void* part, int direction) {
  auto* text = static_cast<char*>(part);
  // The size counts the terminator: with a textLength of 80, at most 79 characters arrive and
  // longer text is cut.
  if (direction == ExchangeCollect) GetText(text, textLength);
  if (direction == ExchangeLoad) SetText(text);
  return uint32_t(textLength);
}

Edit::Edit(WindowObject* parent, int id, FromTemplate) : Control(parent, id, FromTemplate()) {}

const char* Edit::ClassName() const { return kEditClass; }
