// Owns one POSIX file descriptor and closes it exactly once. Move-only; a default or
// moved-from object holds -1. Used by the file-system helpers of this folder, which also
// share writeAll below.
#pragma once

#include <string_view>
#include <utility>

namespace zt::platform {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool isOpen() const { return descriptor >= 0; }
  int get() const { return descriptor; }

  // Closes now; returns false when close reported an error (data may not have reached the disk).
  bool close();
  // Gives up ownership (for an API that takes the descriptor over, such as fdopendir).
  int release() { return std::exchange(descriptor, -1); }

 private:
  int descriptor = -1;
};

// Writes every byte to `descriptor`, resuming after interruptions and short writes; returns
// false on the first failure, errno telling why.
bool writeAll(int descriptor, std::string_view bytes);

}  // namespace zt::platform
