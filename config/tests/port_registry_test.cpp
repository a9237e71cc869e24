// The port list read from the test prefix's registry (the serialcomm
// fixture writes it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/port_combo_box.h"
#include "config/port_names.h"
#include "framework/window.h"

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
      HKEY serialComm = nullptr;
      RegCreateKeyExA(machine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &serialComm, nullptr);
      for (size_t i = 0; i < ports.size(); ++i) {
        const std::string name = "\\Device\\Serial" + std::to_string(i);
        RegSetValueExA(serialComm, name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(ports[i].c_str()), DWORD(ports[i].size() + 1));
      }
      RegCloseKey(serialComm);
    }
    overridden = RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) == ERROR_SUCCESS;
  }
  ~StandInMachineKey() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(machine);
    RegDeleteTreeA(HKEY_CURRENT_USER, kStandIn);
  }
  bool overridden = false;

 private:
  static constexpr char kStandIn[] = "Software\\ZV3 tests\\machine";
  HKEY machine = nullptr;
};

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

}  // namespace
