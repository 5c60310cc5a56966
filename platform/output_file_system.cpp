// The system calls of OutputFile on POSIX systems: creating a new file without following
// links, reading the written bytes back through the same descriptor, removing a file.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_path.h"

namespace zt::platform {

// Only a file opened here can report alreadyExisted(). The NUL check comes first because open()
// takes a C string and would stop at the NUL, creating a shorter name than the one asked for.
OutputFile OutputFile::createNew(const std::filesystem::path& path, unsigned mode) {
  OutputFile file;
  if (holdsNul(path)) {
    file.errorText = "path holds a NUL byte";
    return file;
  }
  // Opened for reading as well as writing, since readBack() reads through this same descriptor.
  file.descriptor = FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.isOpen()) {
    file.existed = errno == EEXIST;
    file.errorText = systemError(errno);
  }
  return file;
}

bool OutputFile::readBack(std::string& bytes) {
  bytes.clear();
  if (!flush()) return false;
  struct stat status {};
  if (::fstat(handle(), &status) != 0) return fail(systemError(errno));
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    // pread leaves the descriptor's own offset alone, so a later write still continues at the end.
    ssize_t count = ::pread(handle(), bytes.data() + offset, bytes.size() - offset, static_cast<off_t>(offset));
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(systemError(errno));
    }
    if (count == 0) break;
    offset += static_cast<std::size_t>(count);
  }
  // With 10 bytes written and the file cut to 6, offset equals bytes.size() but not written, so
  // the read fails.
  if (offset != written || offset != bytes.size()) return fail("file changed while it was read back");
  return true;
}

bool removeFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

}  // namespace zt::platform
