// Reading the list of serial ports from the registry.
#include "config/port_names.h"
#include "framework/win32.h"

namespace {

constexpr wchar_t kSerialCommKey[] = L"hardware\\devicemap\\serialcomm";
constexpr DWORD kNameBufferSize = 64;                                // 63 and the terminator
constexpr DWORD kDataCharacters = PortNameList::kMaxNameLength + 1;  // 7 and the terminator
constexpr wchar_t kFirstPlain = L'!', kLastPlain = L'~';             // printable ASCII, no space

// The port name in a value's data, or false when the data is no usable
// name: empty, cut inside a character, longer than the tool takes, or
// anything but printable ASCII. The data need not carry its terminator.
bool PortNameOf(const wchar_t* data, DWORD byteCount, char* name) {
  if (byteCount % sizeof(wchar_t) != 0) return false;
  DWORD length = byteCount / sizeof(wchar_t);
  while (length > 0 && data[length - 1] == L'\0')
    --length;
  if (length == 0 || length > PortNameList::kMaxNameLength) return false;
  for (DWORD i = 0; i < length; ++i) {
    if (data[i] < kFirstPlain || data[i] > kLastPlain) return false;
    name[i] = char(data[i]);
  }
  name[length] = '\0';
  return true;
}

}  // namespace

// The wide call: ANSI data is converted from UTF-16 by the system, which
// does not promise to fit the result into a buffer sized for the text.
void PortNameList::FillFromRegistry() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD values = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    values = 0;
  }
  for (DWORD index = 0; index < values; ++index) {
    wchar_t valueName[kNameBufferSize];
    wchar_t data[kDataCharacters];
    DWORD nameSize = kNameBufferSize, type = REG_NONE, dataSize = sizeof data;
    // A name or data too long for its buffer (ERROR_MORE_DATA) leaves the
    // buffers unusable: such a value is skipped, as is one of another type.
    if (RegEnumValueW(key, index, valueName, &nameSize, nullptr, &type,
                      reinterpret_cast<BYTE*>(data), &dataSize) != ERROR_SUCCESS ||
        type != REG_SZ) {
      continue;
    }
    char port[kDataCharacters];
    if (PortNameOf(data, dataSize, port)) Insert(port);
  }
  RegCloseKey(key);
}
