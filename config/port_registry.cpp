// Reading the list of serial ports from the registry.
#include <cstring>

#include "config/port_names.h"
#include "framework/win32.h"

namespace {

constexpr char kSerialCommKey[] = "hardware\\devicemap\\serialcomm";
constexpr DWORD kNameBufferSize = 64;                                // 63 and the terminator
constexpr DWORD kDataBufferSize = PortNameList::kMaxNameLength + 1;  // 7 and the terminator

}  // namespace

void PortNameList::FillFromRegistry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD values = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    values = 0;
  }
  for (DWORD index = 0; index < values; ++index) {
    char name[kNameBufferSize];
    BYTE data[kDataBufferSize + 1] = {};
    DWORD nameSize = kNameBufferSize, dataSize = kDataBufferSize;
    // A name or data too long for its buffer (ERROR_MORE_DATA) leaves the
    // buffers unusable: such a value is skipped.
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, data, &dataSize) !=
        ERROR_SUCCESS) {
      continue;
    }
    // The data need not carry its own terminator. An empty name is no port,
    // and a longer one than the tool takes would be cut to another port's.
    data[dataSize] = '\0';
    const char* port = reinterpret_cast<const char*>(data);
    const size_t length = std::strlen(port);
    if (length > 0 && length <= PortNameList::kMaxNameLength) Insert(port);
  }
  RegCloseKey(key);
}
