// Files on Win32 are known by the serial number of their volume and their
// file index (GetFileInformationByHandle), through every reparse point;
// names are compared as NTFS and FAT compare them, without case. Paths are
// in the ANSI code page, as the program's arguments come.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/file_identity.h"

namespace {

constexpr char kSeparators[] = "\\/";

// `path` with the case of its letters folded, as UTF-8.
std::string Folded(const std::string& path) {
  const int wide = MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0);
  if (wide <= 0) return path;
  std::wstring text(size_t(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), &text[0], wide);
  CharUpperBuffW(&text[0], DWORD(text.size()));
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string folded(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, &folded[0], bytes, nullptr, nullptr);
  return folded;
}

// The full path, with ".\", "..", "/" and trailing dots resolved as the
// system resolves them when it opens the file.
std::string FullPath(const std::string& path) {
  const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<char> full(size);
  const DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  return std::string(full.data(), length);
}

FileIdentity Spelled(const std::string& path) {
  return {FileKind::kAbsent, 0, 0, Folded(FullPath(path))};
}

// The folder part of a full path and its last name; the root keeps its
// separator ("C:\"), and has no folder of its own.
void Split(const std::string& full, std::string& folder, std::string& name) {
  std::string trimmed = full;
  while (!trimmed.empty() && std::strchr(kSeparators, trimmed.back()) != nullptr)
    trimmed.pop_back();
  const size_t separator = trimmed.find_last_of(kSeparators);
  if (separator == std::string::npos) {
    folder.clear();
    name.clear();
    return;
  }
  folder = trimmed.substr(0, separator);
  if (folder.find_first_of(kSeparators) == std::string::npos) folder += '\\';
  name = trimmed.substr(separator + 1);
}

// What an open handle is; false when the system does not say.
bool Look(HANDLE handle, const std::string& path, FileIdentity& identity) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      identity = {FileKind::kCharDevice, 0, 0, Folded(FullPath(path))};
      return true;
    case FILE_TYPE_PIPE: identity = {FileKind::kFifo, 0, 0, Folded(FullPath(path))}; return true;
    case FILE_TYPE_DISK: break;
    default: identity = {FileKind::kOther, 0, 0, Folded(FullPath(path))}; return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity.kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder : FileKind::kRegular;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.rest.clear();
  return true;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  // No access asked for: enough to query a file, a folder (with backup
  // semantics) or a device, whoever holds it open.
  const HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    FileIdentity identity;
    const bool looked = Look(handle, path, identity);
    CloseHandle(handle);
    return looked ? identity : Spelled(path);
  }
  if (!IsMissing(GetLastError())) return Spelled(path);
  std::string folder, name;
  Split(FullPath(path), folder, name);
  if (name.empty()) return Spelled(path);
  FileIdentity identity = IdentityOf(folder);
  if (identity.kind != FileKind::kFolder && identity.kind != FileKind::kAbsent)
    return Spelled(path);
  identity.kind = FileKind::kAbsent;
  identity.rest = identity.rest.empty() ? Folded(name) : identity.rest + "\\" + Folded(name);
  return identity;
}

PlaceOfFile PlaceOf(const std::string& path) {
  std::string folder, name;
  Split(FullPath(path), folder, name);
  return {IdentityOf(folder), Folded(name)};
}
