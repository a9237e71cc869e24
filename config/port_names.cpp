/*
 * Keeps the list sorted and free of duplicates by one binary search, which inserting and finding
 * share: it gives either the place of an equal name or the gap where the name belongs.
 */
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

size_t PortNameList::Place(const char* name, bool& found) const {
  size_t low = 0, high = names.size();
  while (low < high) {
    // Placing COM3 among COM1, COM2, COM10: middle 1 holds COM2, so low becomes 2; middle 2 holds
    // the longer COM10, so high becomes 2 and the gap is 2.
    const size_t middle = (low + high) / 2;
    const int order = ComparePortNames(names[middle].c_str(), name);
    if (order == 0) {
      found = true;
      return middle;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  found = false;
  return low;
}

void PortNameList::Insert(const char* name) {
  bool found = false;
  const size_t place = Place(name, found);
  if (found || names.size() >= kMaxNames) return;
  names.insert(names.begin() + std::ptrdiff_t(place), name);
}

size_t PortNameList::Find(const char* name) const {
  bool found = false;
  const size_t place = Place(name, found);
  return found ? place : kNotListed;
}
