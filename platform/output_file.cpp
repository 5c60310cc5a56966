#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zt::platform {

namespace {

// Large enough that a script of millions of rows costs few system calls.
constexpr std::size_t kBufferLimit = 1 << 20;
// One call never asks for more than 1 GiB: Windows takes a 32-bit count.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

}  // namespace

std::string OutputFile::systemError(int number) { return std::strerror(number); }

OutputFile OutputFile::replace(const std::filesystem::path& path) {
  OutputFile file;
  ReplaceOptions options;
  options.linkAtTarget = ReplaceOptions::LinkAtTarget::Followed;
  ReplaceOutcome outcome;
  file.replacement = PendingReplacement::begin(path, options, outcome);
  if (!file.isOpen()) file.errorText = outcome.systemMessage.empty() ? outcome.message : outcome.systemMessage;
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
    const auto count = ::write(handle(), data, size < kLargestWrite ? size : kLargestWrite);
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

}  // namespace zt::platform
