// Fuzz target: arbitrary bytes as the text of a line. The first byte's
// lowest bit chooses the device naming (0 Win32, 1 POSIX: the seeds begin
// with "0" or "1"), the rest is the text. Checks what a reader of lines is
// promised: a value of one kind, a serial port with its device alone, a
// network line with its host and a port; its text for messages without
// control characters, parsing back to the same value, and the same text
// again; a refusal with a reason, the value untouched.
#include <string>

#include "link/line_address.h"
#include "tests/support/fuzz_check.h"

namespace {

constexpr uint8_t kPosixBit = 1;

bool HasControlCharacter(const std::string& text) {
  for (char c : text)
    if (uint8_t(c) < uint8_t(' ') || c == '\x7f') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const DeviceNaming naming = (data[0] & kPosixBit) ? DeviceNaming::kPosix : DeviceNaming::kWin32;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const LineAddress untouched{LineKind::kRfc2217, "", "untouched", 1};
  LineAddress address = untouched;
  std::string why;
  if (!ParseLineAddress(text, naming, address, why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(address == untouched);
    return 0;
  }
  if (address.kind == LineKind::kSerial) {
    FUZZ_CHECK(!address.device.empty() && address.host.empty() && address.port == 0);
  } else {
    FUZZ_CHECK(address.device.empty() && !address.host.empty() && address.port != 0);
  }
  const std::string shown = LineAddressText(address);
  FUZZ_CHECK(!HasControlCharacter(shown));
  LineAddress again;
  FUZZ_CHECK(ParseLineAddress(shown, naming, again, why));
  FUZZ_CHECK(again == address);
  FUZZ_CHECK(LineAddressText(again) == shown);
  return 0;
}
