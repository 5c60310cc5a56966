// The part of PrivateTempDir that is the same on every system: ownership, and taking the
// folder made before while it is still there. Making, locking and removing the folder are
// in private_temp_dir_system.cpp.
#include "platform/private_temp_dir.h"

#include <system_error>
#include <utility>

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

}  // namespace zt::platform
