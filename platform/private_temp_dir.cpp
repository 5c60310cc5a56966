#include "platform/private_temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace zt::platform {

namespace {

// The system temporary directory, or the current directory when none can be found.
std::filesystem::path temporaryBase() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error || base.empty()) base = std::filesystem::current_path(error);
  if (error) base = ".";
  return base;
}

}  // namespace

PrivateTempDir::~PrivateTempDir() { remove(); }

PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept : folder(std::move(other.folder)) {
  other.folder.clear();
}

PrivateTempDir& PrivateTempDir::operator=(PrivateTempDir&& other) noexcept {
  if (this != &other) {
    remove();
    folder = std::move(other.folder);
    other.folder.clear();
  }
  return *this;
}

std::filesystem::path PrivateTempDir::ensure(std::string& error) {
  if (!folder.empty()) {
    std::error_code statusError;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, statusError))) return folder;
    folder.clear();  // removed behind our back: make a fresh one
  }
  std::string pattern = (temporaryBase() / "zt_XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp picks an unused name and creates the folder with mode 0700 in one step.
  if (::mkdtemp(buffer.data()) == nullptr) {
    error = "Cannot create private temporary folder under " + temporaryBase().string() + ": " +
            std::strerror(errno);
    return {};
  }
  folder = std::filesystem::path(buffer.data());
  return folder;
}

void PrivateTempDir::remove() noexcept {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  folder.clear();
}

}  // namespace zt::platform
