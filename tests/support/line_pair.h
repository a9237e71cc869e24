// LinePair: two serial ports joined by a null-modem cable, for tests of the
// real stack. Natively the cable is a PtyLink made by the test itself; under
// Wine it is the ptylink helper behind two COM ports of the test prefix,
// started by the test session.
#pragma once

#include <string>

#ifdef _WIN32
#ifndef ZV3_TEST_PORT_A
#error "ZV3_TEST_PORT_A and ZV3_TEST_PORT_B name the COM ports of the test cable"
#endif

class LinePair {
 public:
  bool ok() const { return true; }
  // Device paths to open, as the system opens them.
  std::string path(int end) const {
    return std::string("\\\\.\\") + (end == 0 ? ZV3_TEST_PORT_A : ZV3_TEST_PORT_B);
  }
};
#else
#include "tests/support/pty_link.h"

class LinePair {
 public:
  bool ok() const { return link_.ok(); }
  std::string path(int end) const { return link_.path(end); }
  void Cut() { link_.Cut(); }

 private:
  PtyLink link_;
};
#endif
