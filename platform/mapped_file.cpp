/*
 * A move takes descriptor, view and size together and leaves the source as if never opened, so
 * that reset releases each only once.
 */
#include "platform/mapped_file.h"

#include <system_error>

#include "platform/system_path.h"

namespace zt::platform {

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return !holdsNul(path) && std::filesystem::is_regular_file(path, error);
}

MappedFile::~MappedFile() { reset(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : descriptor(other.descriptor), view(other.view), fileSize(other.fileSize) {
  other.descriptor = -1;
  other.view = nullptr;
  other.fileSize = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    reset();
    descriptor = other.descriptor;
    view = other.view;
    fileSize = other.fileSize;
    other.descriptor = -1;
    other.view = nullptr;
    other.fileSize = 0;
  }
  return *this;
}

// 4097 bytes give (4097 + 4095) / 4096 = 2 pages, so 8192; 4096 stays 4096 and 0 stays 0.
std::size_t MappedFile::mappedSize() const { return (fileSize + kPageSize - 1) / kPageSize * kPageSize; }

}  // namespace zt::platform
