// The port list read from the test prefix's registry (the serialcomm
// fixture writes it), and the named lines of the settings file after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/port_combo_box.h"
#include "config/port_names.h"
#include "framework/window.h"
#include "link/line_address_refusal.h"

namespace {

using Strings = std::vector<std::string>;

// What the fixture registered, listed in natural order: the duplicate
// once, both cases, and nothing of the values that do not fit or are empty.
const Strings kListed = {"COM1",  "COM3",  "COM4",  "COM5",   "com5",
                         "CNCB0", "COM10", "COM23", "COM1234"};

TEST(PortRegistryTest, RegisteredPortsAreListedInNaturalOrder) {
  PortNameList list;
  list.FillFromRegistry();
  Strings names;
  for (size_t i = 0; i < list.Count(); ++i)
    names.push_back(list.At(i));
  EXPECT_EQ(names, kListed);
}

class Host : public Window {
 public:
  Host() : Window(nullptr, "host") {}
};

TEST(PortRegistryTest, PortBoxShowsTheListWithNothingSelected) {
  Host* host = new Host;
  ASSERT_TRUE(host->CreateHandle());
  PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101);
  ASSERT_TRUE(box->CreateHandle());
  Strings shown;
  for (int i = 0; i < box->GetCount(); ++i) {
    char text[16] = {};
    box->GetString(text, i);
    shown.push_back(text);
  }
  EXPECT_EQ(shown, kListed);
  EXPECT_LT(box->GetSelIndex(), 0);
  host->Destroy();
}

// HKEY_LOCAL_MACHINE of this process stands for a key of the test's own, in
// which the serial ports' key is missing, empty, or holds the given ports.
class StandInMachineKey {
 public:
  StandInMachineKey(bool withSerialComm, const Strings& ports) {
    RegDeleteTreeA(HKEY_CURRENT_USER, kStandIn);
    RegCreateKeyExA(HKEY_CURRENT_USER, kStandIn, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine,
                    nullptr);
    if (withSerialComm) {
      RegCreateKeyExA(machine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &serialComm, nullptr);
      for (size_t i = 0; i < ports.size(); ++i)
        Add("\\Device\\Serial" + std::to_string(i), ports[i]);
    }
    overridden = RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) == ERROR_SUCCESS;
  }
  ~StandInMachineKey() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (serialComm != nullptr) RegCloseKey(serialComm);
    RegCloseKey(machine);
    RegDeleteTreeA(HKEY_CURRENT_USER, kStandIn);
  }

  // A value of the serial ports' key, as its bytes and type: through the
  // wide call, which stores them as they are (the ANSI call would convert
  // the text of a REG_SZ).
  void Put(const std::string& name, DWORD type, const void* data, size_t bytes) {
    const std::wstring wideName(name.begin(), name.end());
    ASSERT_EQ(RegSetValueExW(serialComm, wideName.c_str(), 0, type, static_cast<const BYTE*>(data),
                             DWORD(bytes)),
              ERROR_SUCCESS);
  }
  // A port as the system registers it: UTF-16 with its terminator.
  void Add(const std::string& name, const std::string& port) {
    const std::wstring wide(port.begin(), port.end());
    Put(name, REG_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  }
  void Remove(const std::string& name) { RegDeleteValueA(serialComm, name.c_str()); }

  bool overridden = false;

 private:
  static constexpr char kStandIn[] = "Software\\ZV3 tests\\machine";
  HKEY machine = nullptr;
  HKEY serialComm = nullptr;
};

Strings Names(const PortNameList& list) {
  Strings names;
  for (size_t i = 0; i < list.Count(); ++i)
    names.push_back(list.At(i));
  return names;
}

TEST(PortRegistryTest, MissingOrEmptyKeyGivesAnEmptyListAndAnEmptyBox) {
  const struct {
    const char* what;
    bool withSerialComm;
    Strings ports;
  } cases[] = {
      {"missing", false, {}},
      {"empty", true, {}},
      {"one port", true, {"COM9"}},  // the stand-in is what is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandInMachineKey machine(c.withSerialComm, c.ports);
    ASSERT_TRUE(machine.overridden);
    PortNameList list;
    list.FillFromRegistry();
    Strings names;
    for (size_t i = 0; i < list.Count(); ++i)
      names.push_back(list.At(i));
    EXPECT_EQ(names, c.ports);

    Host* host = new Host;
    ASSERT_TRUE(host->CreateHandle());
    PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101);
    ASSERT_TRUE(box->CreateHandle());
    EXPECT_EQ(box->GetCount(), int(c.ports.size()));
    EXPECT_LT(box->GetSelIndex(), 0);
    host->Destroy();
  }
}

// Values of the serial ports' key as drivers might leave them; only data
// that is a plain port name of at most 7 characters, of type REG_SZ, is a
// port.
TEST(PortRegistryTest, OnlyStringDataThatIsAPlainShortNameIsListed) {
  const struct {
    const char* what;
    std::string name;
    DWORD type;
    std::wstring data;
    size_t bytes;  // of data; npos: all of it with its terminator
    Strings listed;
  } cases[] = {
      {"terminated", "\\Device\\Serial0", REG_SZ, L"COM9", std::string::npos, {"COM9"}},
      {"unterminated", "\\Device\\Serial0", REG_SZ, L"COM9", 8, {"COM9"}},
      {"seven, unterminated", "\\Device\\Serial0", REG_SZ, L"COM1234", 14, {"COM1234"}},
      {"seven, terminated",
       "\\Device\\Serial0",
       REG_SZ,
       L"COM1234",
       std::string::npos,
       {"COM1234"}},
      {"eight, filling the buffer", "\\Device\\Serial0", REG_SZ, L"COM12345", 16, {}},
      {"eight, past the buffer", "\\Device\\Serial0", REG_SZ, L"COM12345", std::string::npos, {}},
      {"terminators after it",
       "\\Device\\Serial0",
       REG_SZ,
       std::wstring(L"COM3\0\0", 6),
       std::string::npos,
       {"COM3"}},
      {"something after a terminator",
       "\\Device\\Serial0",
       REG_SZ,
       std::wstring(L"COM6\0X", 6),
       std::string::npos,
       {}},
      {"half a character", "\\Device\\Serial0", REG_SZ, L"COM6", 9, {}},
      {"empty", "\\Device\\Serial0", REG_SZ, L"", std::string::npos, {}},
      {"expandable", "\\Device\\Serial0", REG_EXPAND_SZ, L"COM8", std::string::npos, {}},
      {"multiple",
       "\\Device\\Serial0",
       REG_MULTI_SZ,
       std::wstring(L"COM8\0", 5),
       std::string::npos,
       {}},
      {"binary", "\\Device\\Serial0", REG_BINARY, L"COM8", 8, {}},
      {"a number", "\\Device\\Serial0", REG_DWORD, L"CO", 4, {}},
      {"accented", "\\Device\\Serial0", REG_SZ, L"COM\u00e9", std::string::npos, {}},
      // The ANSI call may turn this into "COM6" by a best fit.
      {"full-width letter", "\\Device\\Serial0", REG_SZ, L"\uff23OM6", std::string::npos, {}},
      {"a space", "\\Device\\Serial0", REG_SZ, L"COM 6", std::string::npos, {}},
      {"a control character", "\\Device\\Serial0", REG_SZ, L"COM\t6", std::string::npos, {}},
      {"a name of 63", std::string(63, 'N'), REG_SZ, L"COM7", std::string::npos, {"COM7"}},
      {"a name of 64", std::string(64, 'N'), REG_SZ, L"COM7", std::string::npos, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandInMachineKey machine(true, {});
    ASSERT_TRUE(machine.overridden);
    const size_t bytes =
        c.bytes == std::string::npos ? (c.data.size() + 1) * sizeof(wchar_t) : c.bytes;
    machine.Put(c.name, c.type, c.data.c_str(), bytes);
    // A good port beside it, last in the order, is read all the same.
    machine.Add("\\Device\\Good", "COM9999");
    Strings expected = c.listed;
    expected.push_back("COM9999");
    PortNameList list;
    list.FillFromRegistry();
    EXPECT_EQ(Names(list), expected);
  }
}

// A host that records the notices its children send it.
class NoticeHost : public Host {
 public:
  void HandleChildNotice(Message& message, int id) override {
    ++notices;
    Host::HandleChildNotice(message, id);
  }
  int notices = 0;
};

TEST(PortRegistryTest, RefreshListsTheKeyAgainAndKeepsTheChoiceByNameSilently) {
  StandInMachineKey machine(true, {"COM3", "COM10"});
  ASSERT_TRUE(machine.overridden);
  NoticeHost* host = new NoticeHost;
  ASSERT_TRUE(host->CreateHandle());
  PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101);
  ASSERT_TRUE(box->CreateHandle());
  auto shown = [box] {
    Strings texts;
    for (int i = 0; i < box->GetCount(); ++i) {
      char text[16] = {};
      box->GetString(text, i);
      texts.push_back(text);
    }
    return texts;
  };
  auto chosen = [box] {
    char text[16] = "";
    box->GetSelectedString(text, 7);
    return std::string(text);
  };

  box->Refresh();  // nothing chosen, nothing new
  EXPECT_EQ(shown(), (Strings{"COM3", "COM10"}));
  EXPECT_LT(box->GetSelIndex(), 0);

  box->SetSelIndex(1);  // the user's choice
  machine.Add("\\Device\\Plugged", "COM2");
  box->Refresh();
  EXPECT_EQ(shown(), (Strings{"COM2", "COM3", "COM10"}));
  EXPECT_EQ(chosen(), "COM10");

  machine.Remove("\\Device\\Serial1");
  box->Refresh();
  EXPECT_EQ(shown(), (Strings{"COM2", "COM3"}));
  EXPECT_LT(box->GetSelIndex(), 0);

  // Another name of the same letters is another port.
  machine.Add("\\Device\\Lower", "com10");
  box->Refresh();
  EXPECT_EQ(shown(), (Strings{"COM2", "COM3", "com10"}));
  EXPECT_LT(box->GetSelIndex(), 0);

  machine.Add("\\Device\\Serial1", "COM10");
  box->Refresh();
  EXPECT_EQ(shown(), (Strings{"COM2", "COM3", "COM10", "com10"}));
  EXPECT_EQ(chosen(), "COM10");

  // A later choice is the one kept.
  box->SetSelIndex(0);
  machine.Remove("\\Device\\Lower");
  box->Refresh();
  EXPECT_EQ(shown(), (Strings{"COM2", "COM3", "COM10"}));
  EXPECT_EQ(chosen(), "COM2");

  EXPECT_EQ(host->notices, 0) << "the parent was told of a refresh";
  host->Destroy();
}

// The named lines of a settings file: their names in Windows-1250 bytes
// (this file is compiled as the tool's sources are).
std::vector<LineEntry> NamedLines() {
  const char* const entries[][2] = {
      {"Rozvaděč 2", "tcp://10.0.0.7:4001"},
      {"Brána", "modbus-tcp://[fd00::7]"},
      {"Stanice", "COM3"},
  };
  std::vector<LineEntry> lines;
  for (const auto& [name, url] : entries) {
    LineEntry line;
    line.name = name;
    line.shown = name;
    std::string why;
    EXPECT_TRUE(ParseLineAddress(url, DeviceNaming::kWin32, line.address, why)) << why;
    lines.push_back(line);
  }
  return lines;
}

Strings Rows(PortComboBox* box) {
  Strings texts;
  for (int i = 0; i < box->GetCount(); ++i) {
    char text[64] = {};
    box->GetString(text, i);
    texts.push_back(text);
  }
  return texts;
}

TEST(PortRegistryTest, TheNamedLinesFollowThePortsInTheFilesOrder) {
  StandInMachineKey machine(true, {"COM10", "COM3"});
  ASSERT_TRUE(machine.overridden);
  Host* host = new Host;
  ASSERT_TRUE(host->CreateHandle());
  PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101, NamedLines());
  ASSERT_TRUE(box->CreateHandle());
  EXPECT_EQ(Rows(box), (Strings{"COM3", "COM10", "Rozvaděč 2", "Brána", "Stanice"}));
  EXPECT_LT(box->GetSelIndex(), 0);
  LineAddress address;
  std::string name;
  EXPECT_FALSE(box->SelectedLine(address, name)) << "nothing is chosen";
  host->Destroy();
}

TEST(PortRegistryTest, EachRowIsTheLineItNames) {
  StandInMachineKey machine(true, {"COM3", "com5"});
  ASSERT_TRUE(machine.overridden);
  Host* host = new Host;
  ASSERT_TRUE(host->CreateHandle());
  PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101, NamedLines());
  ASSERT_TRUE(box->CreateHandle());
  const struct {
    const char* name;
    const char* url;
  } rows[] = {
      {"COM3", "COM3"},
      {"com5", "com5"},  // as the registry names it
      {"Rozvaděč 2", "tcp://10.0.0.7:4001"},
      {"Brána", "modbus-tcp://[fd00::7]:502"},
      {"Stanice", "COM3"},
  };
  ASSERT_EQ(box->GetCount(), int(std::size(rows)));
  for (int row = 0; row < box->GetCount(); ++row) {
    SCOPED_TRACE(rows[row].name);
    box->SetSelIndex(row);
    LineAddress address;
    std::string name;
    ASSERT_TRUE(box->SelectedLine(address, name));
    EXPECT_EQ(name, rows[row].name);
    EXPECT_EQ(LineAddressText(address), rows[row].url);
  }
  host->Destroy();
}

TEST(PortRegistryTest, RefreshKeepsTheNamedLinesAndAChosenOneSelected) {
  StandInMachineKey machine(true, {"COM3", "COM10"});
  ASSERT_TRUE(machine.overridden);
  NoticeHost* host = new NoticeHost;
  ASSERT_TRUE(host->CreateHandle());
  PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101, NamedLines());
  ASSERT_TRUE(box->CreateHandle());
  box->SetSelIndex(3);  // "Brána"
  machine.Add("\\Device\\Plugged", "COM2");
  box->Refresh();
  EXPECT_EQ(Rows(box), (Strings{"COM2", "COM3", "COM10", "Rozvaděč 2", "Brána", "Stanice"}));
  EXPECT_EQ(box->GetSelIndex(), 4);
  machine.Remove("\\Device\\Serial0");
  machine.Remove("\\Device\\Serial1");
  box->Refresh();
  EXPECT_EQ(Rows(box), (Strings{"COM2", "Rozvaděč 2", "Brána", "Stanice"}));
  LineAddress address;
  std::string name;
  ASSERT_TRUE(box->SelectedLine(address, name));
  EXPECT_EQ(name, "Brána");
  EXPECT_EQ(host->notices, 0) << "the parent was told of a refresh";
  host->Destroy();
}

// The box keeps its width in the window's row; its list shows the longest
// name whole.
TEST(PortRegistryTest, TheListDropsDownWideEnoughForTheLongestName) {
  StandInMachineKey machine(true, {"COM3"});
  ASSERT_TRUE(machine.overridden);
  std::vector<LineEntry> lines = NamedLines();
  lines[1].shown = "Brána do rozvodny v hale C, třetí patro";
  Host* host = new Host;
  ASSERT_TRUE(host->CreateHandle());
  PortComboBox* box = new PortComboBox(host, 10, 10, 80, 160, 101, lines);
  ASSERT_TRUE(box->CreateHandle());
  box->SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  box->FitListWidth();
  const HDC context = GetDC(box->Handle());
  const HGDIOBJ before = SelectObject(context, GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent = {};
  GetTextExtentPoint32A(context, lines[1].shown.c_str(), int(lines[1].shown.size()), &extent);
  SelectObject(context, before);
  ReleaseDC(box->Handle(), context);
  EXPECT_GT(extent.cx, 80);
  EXPECT_GT(SendMessageA(box->Handle(), CB_GETDROPPEDWIDTH, 0, 0), extent.cx);
  RECT bounds;
  GetWindowRect(box->Handle(), &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 80);
  host->Destroy();
}

}  // namespace
