// Files on POSIX are known by st_dev and st_ino, which stat(2) gives
// through every symbolic link; names are compared byte for byte.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_identity.h"

namespace {

// As the kernel's own limit of links in one path.
constexpr int kMaxLinks = 40;

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode)) return FileKind::kCharDevice;
  return FileKind::kOther;
}

// Known by its spelling alone.
FileIdentity Spelled(const std::string& path) { return {FileKind::kAbsent, 0, 0, path}; }

// The folder part of a path and its last name, without trailing slashes.
struct PathParts {
  std::string folder, name;
};
PathParts Split(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/')
    --end;
  const size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return {".", path.substr(0, end)};
  return {slash == 0 ? std::string("/") : path.substr(0, slash),
          path.substr(slash + 1, end - slash - 1)};
}

FileIdentity Identity(const std::string& path, int links) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0)
    return {KindOf(status.st_mode), uint64_t(status.st_dev), uint64_t(status.st_ino), ""};
  if (errno != ENOENT) return Spelled(path);
  const auto [folder, name] = Split(path);
  // A dangling symbolic link: opening it makes the file it names.
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length > 0 && size_t(length) < sizeof target && links < kMaxLinks) {
    std::string named(target, size_t(length));
    if (named.front() != '/') named = folder + "/" + named;
    return Identity(named, links + 1);
  }
  if (name.empty() || name == "." || name == ".." || folder == path) return Spelled(path);
  FileIdentity identity = Identity(folder, links);
  if (identity.kind != FileKind::kFolder && identity.kind != FileKind::kAbsent)
    return Spelled(path);
  identity.kind = FileKind::kAbsent;
  identity.rest = identity.rest.empty() ? name : identity.rest + "/" + name;
  return identity;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) { return Identity(path, 0); }

PlaceOfFile PlaceOf(const std::string& path) {
  const PathParts parts = Split(path);
  return {IdentityOf(parts.folder), parts.name};
}
