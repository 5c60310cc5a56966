// The part of PrivateTempDir that is the same on every system: ownership, taking the
// folder made before while it is still there, and removing it. Making and locking the
// folder are in private_temp_dir_system.cpp.
#include "platform/private_temp_dir.h"

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zt::platform {

PrivateTempDir::~PrivateTempDir() { remove(); }

PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept
    : folder(std::move(other.folder)), lock(std::move(other.lock)) {
  other.folder.clear();
}

PrivateTempDir& PrivateTempDir::operator=(PrivateTempDir&& other) noexcept {
  if (this != &other) {
    remove();
    folder = std::move(other.folder);
    lock = std::move(other.lock);
    other.folder.clear();
  }
  return *this;
}

std::filesystem::path PrivateTempDir::ensure(std::string& error) {
  if (!folder.empty()) {
    std::error_code statusError;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, statusError))) return folder;
    folder.clear();  // removed behind our back: make a fresh one
    lock = FileDescriptor();
  }
  return create(error);
}

// The lock goes last, so a process killed while removing its folder leaves it either still
// holding its lock file (the next start takes it as a dead process's) or empty (removed as
// such); never without a lock yet holding something no start would remove.
void PrivateTempDir::remove() noexcept {
  if (folder.empty()) return;
  std::error_code ignored;
  std::vector<std::filesystem::path> contents;
  for (std::filesystem::directory_iterator entry(folder, ignored), end; !ignored && entry != end;
       entry.increment(ignored)) {
    const std::string name = entry->path().filename().string();
    if (name != kPrivateFolderLock && name != kUnnamedPrivateFolderLock) contents.push_back(entry->path());
  }
  for (const std::filesystem::path& entry : contents) std::filesystem::remove_all(entry, ignored);
  lock = FileDescriptor();  // Windows deletes no file held open
  std::filesystem::remove_all(folder, ignored);
  folder.clear();
}

}  // namespace zt::platform
