// The fs.session answer: what the application was launched with. Computed afresh on every
// request from the two roots, so it always reflects the disk as it is now. Worker thread.
#pragma once

#include <filesystem>

#include "protocol/protocol.h"

namespace zt::fs {

// The "session" member: null when either root is empty; "kind" "folders" when both roots
// are existing folders (links followed), else "files" with each root's size in bytes.
Json sessionObject(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace zt::fs
