// The system calls of MappedFile: opening, mapping and releasing.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_path.h"

namespace zt::platform {

std::optional<std::string> MappedFile::open(const std::filesystem::path& path) {
  // Lets one object be opened again: what it held before is released first, even if this open then
  // fails.
  reset();
  int opened = holdsNul(path) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) return "Cannot open file: " + path.string();
  struct stat status {};
  if (::fstat(opened, &status) != 0 || status.st_size < 0) {
    ::close(opened);
    return "Cannot read file size: " + path.string();
  }
  // Set only after both calls succeeded, so a failed open leaves the object closed.
  descriptor = opened;
  fileSize = static_cast<std::size_t>(status.st_size);
  return std::nullopt;
}

std::optional<std::string> MappedFile::map(const std::filesystem::path& path) {
  // Needs a successful open first; mmap itself refuses a length of 0.
  if (descriptor < 0 || fileSize == 0) return "mmap failed: " + path.string();
  void* address = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (address == MAP_FAILED) return "mmap failed: " + path.string();
  view = static_cast<const char*>(address);
  return std::nullopt;
}

// The mapping is released while fileSize still holds its length; clearing the fields afterwards
// makes a repeated call do nothing.
void MappedFile::reset() {
  if (view != nullptr) ::munmap(const_cast<char*>(view), fileSize);
  if (descriptor >= 0) ::close(descriptor);
  view = nullptr;
  descriptor = -1;
  fileSize = 0;
}

}  // namespace zt::platform
