#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace zt::platform {

bool FileDescriptor::close() {
  if (descriptor < 0) return true;
  return ::close(std::exchange(descriptor, -1)) == 0;
}

bool writeAll(int descriptor, std::string_view bytes) {
  // One call never asks for more than 1 GiB: larger counts are not portable.
  constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size() < kLargestWrite ? bytes.size() : kLargestWrite);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {  // no progress would loop for ever; report it as an I/O error
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace zt::platform
