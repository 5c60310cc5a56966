// Facts about the platform this build runs on.
#pragma once

namespace zt::platform {

// The "platform" member of getAppInfo.
inline constexpr const char* kPlatformName = "linux-x64";

}  // namespace zt::platform
