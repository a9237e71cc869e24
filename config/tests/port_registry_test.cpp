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

}  // namespace
