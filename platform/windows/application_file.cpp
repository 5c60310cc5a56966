/*
 * Asks Windows for the running executable's path, growing the buffer until it fits.
 */
#include "platform/application_folder.h"

#include <windows.h>

#include <string>

namespace zt::platform {

std::filesystem::path applicationFile() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A truncated path reports the full buffer size: with 260 characters, 259 is complete and 260
    // means retry.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // truncated: the path is longer than the buffer
  }
}

}  // namespace zt::platform
