// The executable's resources: dialog 1 exactly as the tool's window code
// expects it, the sensor matching dialog with its Czech texts, and icon 1
// at both sizes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "framework/win32.h"
#include "resource_ids.h"

namespace {

// In a template, this word says that the next one is a number and not text.
constexpr WORD kOrdinalMark = 0xFFFF;

// A system class is named in a template by its atom or by its name; the
// dialog manager takes either.
std::string SystemClass(const std::string& nameOrAtom) {
  if (nameOrAtom == "#128") return "BUTTON";
  if (nameOrAtom == "#129") return "EDIT";
  if (nameOrAtom == "#130") return "STATIC";
  if (nameOrAtom == "#133") return "COMBOBOX";
  std::string upper = nameOrAtom;
  for (char& c : upper)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// A reader over a DLGTEMPLATE and its items.
class TemplateReader {
 public:
  explicit TemplateReader(const uint8_t* at) : at(at) {}
  uint32_t Dword() {
    uint32_t value;
    std::memcpy(&value, at, 4);
    at += 4;
    return value;
  }
  uint16_t Word() {
    uint16_t value;
    std::memcpy(&value, at, 2);
    at += 2;
    return value;
  }
  // A name or an ordinal: "#n" for the ordinal n, "" for none.
  std::string NameOrOrdinal() {
    const uint16_t first = Word();
    if (first == kOrdinalMark) return "#" + std::to_string(Word());
    std::string text;
    for (uint16_t c = first; c != 0; c = Word())
      text += char(c);
    return text;
  }
  // The same in UTF-16, as the template holds it.
  std::u16string WideNameOrOrdinal() {
    const uint16_t first = Word();
    if (first == kOrdinalMark) {
      const std::string ordinal = "#" + std::to_string(Word());
      return std::u16string(ordinal.begin(), ordinal.end());
    }
    std::u16string text;
    for (uint16_t c = first; c != 0; c = Word())
      text += char16_t(c);
    return text;
  }
  void AlignToDword() {
    while (reinterpret_cast<uintptr_t>(at) % 4 != 0)
      ++at;
  }

 private:
  const uint8_t* at;
};

struct Item {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  std::string className, text;
};

TEST(ResourcesTest, CommSettingsDialogIsTheModbusRtuTemplate) {
  // A null module is the running test program, so the resources must be linked into it.
  const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(ZV3_DIALOG_COMM_SETTINGS), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  TemplateReader reader(static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))));

  // With no font in the style, no font fields follow the title, and the items come straight after
  // it.
  EXPECT_EQ(reader.Dword(), 0x00C80080u);  // caption, system menu, modal frame; no font
  EXPECT_EQ(reader.Dword(), 0u);
  const uint16_t count = reader.Word();
  // A braced list is evaluated left to right, so the words land as x, y, width and height.
  const int16_t box[4] = {int16_t(reader.Word()), int16_t(reader.Word()), int16_t(reader.Word()),
                          int16_t(reader.Word())};
  EXPECT_EQ(box[0], 115);
  EXPECT_EQ(box[1], 20);
  EXPECT_EQ(box[2], 87);
  EXPECT_EQ(box[3], 72);
  EXPECT_EQ(reader.NameOrOrdinal(), "");  // no menu
  EXPECT_EQ(reader.NameOrOrdinal(), "");  // the dialog class
  EXPECT_EQ(reader.NameOrOrdinal(), "MODBUS RTU");

  const std::string button = "BUTTON", label = "STATIC", combo = "COMBOBOX";
  // In the template's order, since the reader cannot go back.
  const Item expected[] = {
      {0x50030000, 18, 53, 50, 12, IDOK, button, "OK"},
      {0x50020000, 5, 7, 32, 10, 0, label, "Rychlost"},
      {0x50210003, 42, 5, 40, 80, ZV3_COMM_BAUD, combo, ""},
      {0x50020000, 5, 22, 32, 10, 0, label, "Parita"},
      {0x50210003, 42, 20, 40, 80, ZV3_COMM_PARITY, combo, ""},
      {0x50020000, 5, 37, 32, 10, 0, label, "Adresa"},
      {0x50210003, 42, 35, 40, 80, ZV3_COMM_ADDRESS, combo, ""},
  };
  // Stops the test on another count, before the loop could read past the last item.
  ASSERT_EQ(count, std::size(expected));  // no Cancel button
  for (const Item& item : expected) {
    SCOPED_TRACE(item.id);
    reader.AlignToDword();
    EXPECT_EQ(reader.Dword(), item.style);
    EXPECT_EQ(reader.Dword(), 0u);
    EXPECT_EQ(int16_t(reader.Word()), item.x);
    EXPECT_EQ(int16_t(reader.Word()), item.y);
    EXPECT_EQ(int16_t(reader.Word()), item.cx);
    EXPECT_EQ(int16_t(reader.Word()), item.cy);
    EXPECT_EQ(reader.Word(), item.id);
    EXPECT_EQ(SystemClass(reader.NameOrOrdinal()), item.className);
    EXPECT_EQ(reader.NameOrOrdinal(), item.text);
    // Zero also means there are no bytes to skip before the next item.
    EXPECT_EQ(reader.Word(), 0);  // no creation data
  }
}

// The texts are the sources' UTF-8, stored as UTF-16: the caption and the
// labels read as written under any code page.
TEST(ResourcesTest, SensorMatchDialogHasItsLabelledEditsTheFitAndItsTwoButtons) {
  const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(ZV3_DIALOG_SENSOR_MATCH), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  TemplateReader reader(static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))));
  EXPECT_EQ(reader.Dword(), 0x00C80080u);  // caption, system menu, modal frame; no font
  EXPECT_EQ(reader.Dword(), 0u);
  const uint16_t count = reader.Word();
  for (int k = 0; k < 4; ++k)
    reader.Word();
  EXPECT_EQ(reader.NameOrOrdinal(), "");  // no menu
  EXPECT_EQ(reader.NameOrOrdinal(), "");  // the dialog class
  EXPECT_EQ(reader.WideNameOrOrdinal(), u"Přizpůsobení čidla");

  constexpr uint32_t kLabel = 0x50020000, kEdit = 0x50810080, kText = 0x50020000;
  constexpr uint32_t kDefault = 0x50030001, kButton = 0x50010000;
  const struct {
    uint32_t style;
    uint16_t id;
    const char* className;
    std::u16string text;
  } expected[] = {
      {kLabel, 0, "STATIC", u"R0 [Ohm]"},
      {kEdit, ZV3_MATCH_R0, "EDIT", u""},
      {kLabel, 0, "STATIC", u"A"},
      {kEdit, ZV3_MATCH_A, "EDIT", u""},
      {kLabel, 0, "STATIC", u"B"},
      {kEdit, ZV3_MATCH_B, "EDIT", u""},
      {kLabel, 0, "STATIC", u"C"},
      {kEdit, ZV3_MATCH_C, "EDIT", u""},
      {kLabel, 0, "STATIC", u"od [°C]"},
      {kEdit, ZV3_MATCH_LOW, "EDIT", u""},
      {kLabel, 0, "STATIC", u"do [°C]"},
      {kEdit, ZV3_MATCH_HIGH, "EDIT", u""},
      {kText, ZV3_MATCH_FIT, "STATIC", u""},
      {kDefault, IDOK, "BUTTON", u"Zapsat"},
      {kButton, IDCANCEL, "BUTTON", u"Zrušit"},
  };
  ASSERT_EQ(count, std::size(expected));
  for (const auto& item : expected) {
    SCOPED_TRACE(item.id);
    reader.AlignToDword();
    EXPECT_EQ(reader.Dword(), item.style);
    EXPECT_EQ(reader.Dword(), 0u);
    for (int k = 0; k < 4; ++k)
      reader.Word();  // the place
    EXPECT_EQ(reader.Word(), item.id);
    EXPECT_EQ(SystemClass(reader.NameOrOrdinal()), item.className);
    EXPECT_TRUE(reader.WideNameOrOrdinal() == item.text);
    EXPECT_EQ(reader.Word(), 0);  // no creation data
  }
}

TEST(ResourcesTest, IconOneComesInBothSizes) {
  for (int size : {16, 32}) {
    HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr),
                                               MAKEINTRESOURCEA(ZV3_ICON_APPLICATION), IMAGE_ICON,
                                               size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info = {};
    // GetIconInfo makes new bitmaps that the caller owns, so both are deleted as well as the icon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

}  // namespace
