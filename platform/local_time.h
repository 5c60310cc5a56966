// The local wall-clock time as text, for names and reports that carry the time they were
// made. Pure reads of the system clock and time zone; callable from any thread.
#pragma once

#include <string>

namespace zt::platform {

// The current local time formatted with strftime `format`; "" when it cannot be formatted.
std::string formatLocalTime(const char* format);

}  // namespace zt::platform
