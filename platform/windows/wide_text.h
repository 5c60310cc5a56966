// Text at the Windows system calls: UTF-8 inside the program, UTF-16 for the W functions.
// Malformed input becomes U+FFFD; an empty input or a failed conversion gives an empty
// string. Pure functions, any thread. Included by the Windows sources of platform/ only.
#pragma once

#include <string>
#include <string_view>

namespace zt::platform {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The system's text for a GetLastError code, in UTF-8 without the trailing line end.
std::string windowsErrorText(unsigned long code);

// The errno value closest to a GetLastError code, for interfaces that report errno.
int errnoFromWindowsError(unsigned long code);

}  // namespace zt::platform
