// The system calls of OutputFile on Windows: a new file is opened with CreateFileW and
// handed to a C runtime descriptor (binary mode), which then owns the handle; the bytes are
// read back at explicit offsets through that handle.
#include "platform/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_path.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

// ReadFile takes a 32-bit count; larger reads go in steps.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

// Others may read the file while it is written, as on Linux.
FileDescriptor openFile(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD& error) {
  WindowsHandle handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.isOpen()) {
    error = GetLastError();
    return FileDescriptor();
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_BINARY);
  if (descriptor < 0) {
    error = ERROR_TOO_MANY_OPEN_FILES;
    return FileDescriptor();
  }
  handle.release();
  return FileDescriptor(descriptor);
}

}  // namespace

// Windows has no mode bits: the new file takes the permissions its folder passes on.
OutputFile OutputFile::createNew(const std::filesystem::path& path, unsigned) {
  OutputFile file;
  if (holdsNul(path)) {
    file.errorText = "path holds a NUL byte";
    return file;
  }
  DWORD error = 0;
  // CREATE_NEW fails on any existing entry, a link included, and never follows one.
  file.descriptor = openFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, error);
  if (!file.isOpen()) {
    file.existed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    file.errorText = windowsErrorText(error);
  }
  return file;
}

bool OutputFile::readBack(std::string& bytes) {
  bytes.clear();
  if (!flush()) return false;
  HANDLE file = handleOf(handle());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return fail(windowsErrorText(GetLastError()));
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    // An explicit offset reads from the start without moving the descriptor's position.
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(bytes.size() - offset, kLargestRead));
    if (!ReadFile(file, bytes.data() + offset, wanted, &count, &position)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return fail(windowsErrorText(GetLastError()));
    }
    if (count == 0) break;
    offset += count;
  }
  if (offset != written || offset != bytes.size()) return fail("file changed while it was read back");
  return true;
}

bool removeFile(const std::filesystem::path& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace zt::platform
