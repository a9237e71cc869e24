// What the window tool says in Czech of its named lines: the entries of
// [lines] it left out, each refusal of a URL in its own words, and a line
// behind the network that did not connect.
#include "config/line_messages.h"

#include <gtest/gtest.h>

#include <set>

#include "link/line_address_refusal.h"

namespace {

using Kind = LineEntryProblem::Kind;

LineEntryProblem Told(Kind kind, int line, const char* name) {
  LineEntryProblem problem;
  problem.kind = kind;
  problem.line = line;
  problem.name = name;
  return problem;
}

TEST(LineMessagesTest, TheLeftOutEntriesAreToldByLineNameAndWhy) {
  LineEntryProblem badUrl = Told(Kind::kBadAddress, 4, "Hala");
  LineAddress address;
  ASSERT_FALSE(ParseLineAddress("tcp://10.0.0.8", DeviceNaming::kWin32, address, badUrl.refusal));
  LineEntryProblem repeated = Told(Kind::kRepeatedName, 6, "brána");
  repeated.firstLine = 3;
  EXPECT_EQ(LineEntriesMessage("C:\\Nástroje\\zv3config.ini", {badUrl, repeated}),
            "Některé linky ze sekce [lines] nelze použít:\n"
            "C:\\Nástroje\\zv3config.ini\n\n"
            "Řádek 4: Adresa linky „Hala“ není použitelná: tcp:// potřebuje port; zadejte "
            "tcp://HOST:PORT.\n"
            "Řádek 6: Linka „brána“ je uvedena podruhé (poprvé na řádku 3); platí ta první.\n\n"
            "Ostatní linky lze vybrat v seznamu Port.");
}

TEST(LineMessagesTest, EveryWayAnEntryIsLeftOutHasItsOwnSentence) {
  LineEntryProblem notUtf8 = Told(Kind::kNotUtf8, 2, "Br\xEF\xBF\xBDna");
  notUtf8.column = 3;
  LineEntryProblem unshown = Told(Kind::kNameNotShown, 2, "Цех 1");
  unshown.character = "Ц";
  LineEntryProblem control = Told(Kind::kNameNotShown, 2, "Br\x1B");
  control.character = "\x1B";
  const std::pair<LineEntryProblem, const char*> cases[] = {
      {notUtf8, "Linka „Br\xEF\xBF\xBDna“ má ve sloupci 3 bajt, který není znakem UTF-8."},
      {unshown, "Název linky „Цех 1“ obsahuje znak „Ц“, který seznam portů nezobrazí."},
      {control, "Název linky „Br\x1B“ obsahuje řídicí znak U+001B, který seznam portů nezobrazí."},
      {Told(Kind::kNameTooLong, 2, "Dlouhý"), "Název linky „Dlouhý“ je delší než 40 znaků."},
  };
  for (const auto& [problem, sentence] : cases) {
    const std::string message = LineEntriesMessage("zv3config.ini", {problem});
    EXPECT_NE(message.find(std::string("Řádek 2: ") + sentence), std::string::npos) << message;
  }
}

// Each kind of refusal, from a text that is refused so; in Czech, its own,
// with the part of the text at fault.
TEST(LineMessagesTest, EveryRefusalOfAUrlIsWordedInCzech) {
  const char* const texts[] = {
      "",
      "COM3\x01",
      "\\\\.\\",
      "\\\\.\\\\\\.\\COM3",
      "\\\\.\\tcp://gateway:502",
      "COM3 ",
      "COM0",
      "/dev/ttyUSB0",
      "tcp:gateway:502",
      "udp://gateway:502",
      "tcp://gw:S3cret@gateway:502",
      "modbus-tcp://plc/unit/1",
      "tcp://[::1:5020",
      "tcp://[::1]5020",
      "modbus-tcp://fe80::1",
      "tcp://:502",
      "rfc2217://moxa",
      "modbus-tcp://plc:",
      "tcp://gateway:0502",
      "tcp://[gateway]:1",
      "modbus-tcp://[fe80::1%e 0]",
      "tcp://10.0.0.256:1",
      "modbus-tcp://-plc",
  };
  std::set<LineAddressRefusal::Kind> kinds;
  std::set<std::string> sentences;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    LineAddress address;
    LineAddressRefusal refusal;
    ASSERT_FALSE(ParseLineAddress(text, DeviceNaming::kWin32, address, refusal));
    EXPECT_TRUE(kinds.insert(refusal.kind).second) << "a kind of its own";
    const std::string sentence = LineRefusalMessage(refusal);
    EXPECT_TRUE(sentences.insert(sentence).second) << sentence;
    EXPECT_NE(sentence, LineAddressRefusalText(refusal));
    if (!refusal.part.empty()) {
      EXPECT_NE(sentence.find("„" + refusal.part + "“"), std::string::npos) << sentence;
    }
    EXPECT_EQ(sentence.find("S3cret"), std::string::npos) << sentence;
    for (const char* english : {"give", " is ", " no ", "not "})
      EXPECT_EQ(sentence.find(english), std::string::npos) << sentence;
  }
  EXPECT_EQ(kinds.size(), std::size(texts));
}

struct Failure {
  PortError error;
  const char* url;
  const char* says;
};

TEST(LineMessagesTest, AConnectionThatCannotBeMadeNamesTheLineItsUrlTheHostAndWhy) {
  const Failure cases[] = {
      {{PortError::kRefused, 111},
       "tcp://10.0.0.7:4001",
       "Linku „Rozvaděč 2“ (tcp://10.0.0.7:4001) nelze připojit: hostitel 10.0.0.7 odmítl "
       "spojení na port 4001 (neběží tam server linky?)."},
      {{PortError::kUnreachable, 113},
       "modbus-tcp://[fd00::7]",
       "Linku „Rozvaděč 2“ (modbus-tcp://[fd00::7]:502) nelze připojit: síť nemá cestu k "
       "hostiteli [fd00::7]."},
      {{PortError::kTimedOut, 110},
       "rfc2217://moxa.plant:950",
       "Linku „Rozvaděč 2“ (rfc2217://moxa.plant:950) nelze připojit: hostitel moxa.plant "
       "nepřijal spojení do 3 s."},
      {{PortError::kNameNotFound, 11001},
       "tcp://brana.plant:4001",
       "Linku „Rozvaděč 2“ (tcp://brana.plant:4001) nelze připojit: název hostitele brana.plant "
       "není znám."},
      {{PortError::kGone, 0},
       "tcp://10.0.0.7:4001",
       "Linku „Rozvaděč 2“ (tcp://10.0.0.7:4001) nelze připojit: hostitel 10.0.0.7 spojení "
       "ukončil."},
      {{PortError::kOther, 10050},
       "tcp://10.0.0.7:4001",
       "Linku „Rozvaděč 2“ (tcp://10.0.0.7:4001) nelze připojit: hostitel 10.0.0.7: Síť je "
       "mimo provoz. (chyba 10050)."},
  };
  for (const Failure& c : cases) {
    LineAddress address;
    std::string why;
    ASSERT_TRUE(ParseLineAddress(c.url, DeviceNaming::kWin32, address, why)) << why;
    EXPECT_EQ(ConnectFailureMessage("Rozvaděč 2", address, c.error, 3000, "Síť je mimo provoz."),
              c.says);
  }
}

TEST(LineMessagesTest, AConnectTimeOutOfAPartSecondIsToldInMilliseconds) {
  LineAddress address;
  std::string why;
  ASSERT_TRUE(ParseLineAddress("tcp://10.0.0.7:4001", DeviceNaming::kWin32, address, why));
  EXPECT_NE(ConnectFailureMessage("Hala", address, {PortError::kTimedOut, 0}, 2500, "")
                .find("nepřijal spojení do 2500 ms."),
            std::string::npos);
}

}  // namespace
