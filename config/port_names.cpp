#include "config/port_names.h"

#include <cstring>

int ComparePortNames(const char* a, const char* b) {
  const size_t lengthA = std::strlen(a), lengthB = std::strlen(b);
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  for (size_t i = 0; i < lengthA; ++i) {
    const auto byteA = static_cast<unsigned char>(a[i]), byteB = static_cast<unsigned char>(b[i]);
    if (byteA != byteB) return int(byteA) - int(byteB);
  }
  return 0;
}

void PortNameList::Insert(const char* name) {
  // Binary search for the place; an equal name is not added twice.
  size_t low = 0, high = names.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = ComparePortNames(names[middle].c_str(), name);
    if (order == 0) return;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (names.size() >= kMaxNames) return;
  names.insert(names.begin() + std::ptrdiff_t(low), name);
}
