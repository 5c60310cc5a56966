// The terminal queries on Windows: a stream is a terminal when its handle is a console's
// (GetConsoleMode answers for it); the environment is read as UTF-16 and given as UTF-8.
#include "platform/terminal.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace zt::platform {

bool isTerminal(StandardStream stream) {
  HANDLE handle = GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::optional<std::string> environmentValue(const char* name) {
  const std::wstring wideName = toWide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // An empty value answers 0 too, but leaves no error.
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return toUtf8(value);
    }
    value.resize(length);  // the size it needs, its NUL counted
  }
}

}  // namespace zt::platform
