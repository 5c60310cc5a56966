#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_path.h"

namespace zt::platform {

namespace {

// Large enough that a script of millions of rows costs few system calls.
constexpr std::size_t kBufferLimit = 1 << 20;

std::string systemError(int number) { return std::strerror(number); }

}  // namespace

OutputFile OutputFile::replace(const std::filesystem::path& path) {
  OutputFile file;
  ReplaceOptions options;
  options.linkAtTarget = ReplaceOptions::LinkAtTarget::Followed;
  ReplaceOutcome outcome;
  file.replacement = PendingReplacement::begin(path, options, outcome);
  if (!file.isOpen()) file.errorText = outcome.systemMessage.empty() ? outcome.message : outcome.systemMessage;
  return file;
}

OutputFile OutputFile::createNew(const std::filesystem::path& path, unsigned mode) {
  OutputFile file;
  if (holdsNul(path)) {
    file.errorText = "path holds a NUL byte";
    return file;
  }
  file.descriptor = FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.isOpen()) {
    file.existed = errno == EEXIST;
    file.errorText = systemError(errno);
  }
  return file;
}

bool OutputFile::fail(const std::string& what) {
  if (errorText.empty()) errorText = what;
  buffer.clear();
  return false;
}

// Its own loop rather than writeAll: a write that makes no progress fails with its own text.
bool OutputFile::writeThrough(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t count = ::write(handle(), data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(systemError(errno));
    }
    if (count == 0) return fail("write made no progress");
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (!isOpen() || failed()) return false;
  written += bytes.size();
  if (buffer.size() + bytes.size() <= kBufferLimit) {
    buffer.append(bytes);
    return true;
  }
  if (!flush()) return false;
  if (bytes.size() >= kBufferLimit) return writeThrough(bytes.data(), bytes.size());
  buffer.append(bytes);
  return true;
}

bool OutputFile::flush() {
  if (!isOpen()) return fail("file is not open");
  if (failed()) return false;
  bool ok = writeThrough(buffer.data(), buffer.size());
  buffer.clear();
  return ok;
}

bool OutputFile::readBack(std::string& bytes) {
  bytes.clear();
  if (!flush()) return false;
  struct stat status {};
  if (::fstat(handle(), &status) != 0) return fail(systemError(errno));
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    ssize_t count = ::pread(handle(), bytes.data() + offset, bytes.size() - offset, static_cast<off_t>(offset));
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(systemError(errno));
    }
    if (count == 0) break;
    offset += static_cast<std::size_t>(count);
  }
  if (offset != written || offset != bytes.size()) return fail("file changed while it was read back");
  return true;
}

LeftoverRecord OutputFile::recordAsLeftover(const std::filesystem::path& path) const {
  if (!isOpen()) return LeftoverRecord();
  return LeftoverRecord(path, handle());
}

bool OutputFile::close() {
  if (!isOpen()) return fail("file is not open");
  bool ok = flush();
  if (replacement.isOpen()) {
    // A failed write leaves the target as it was: the temporary file goes with the replacement.
    if (!ok) {
      replacement = PendingReplacement();
      return false;
    }
    ReplaceOutcome outcome = replacement.commit();
    if (!outcome.ok()) ok = fail(outcome.message);
    replacement = PendingReplacement();
    return ok && !failed();
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (!descriptor.close()) ok = fail(systemError(errno));
  return ok && !failed();
}

bool removeFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

}  // namespace zt::platform
