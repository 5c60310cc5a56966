// Replacing a file in one step: the new bytes go to "<target>.zt_tmp" (created afresh, never
// through a link planted there), are flushed to disk, and a rename puts them in place, so a
// failure leaves the target as it was and no temporary file behind. Blocking; any thread.
// Both writers are replaceFile with the options of a save (see atomic_replace.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_replace.h"

namespace zt::platform {

// A file as the system knows it (device and inode), whatever path spells it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names, symbolic links followed; none when it does not
// exist or the path holds a NUL byte.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

enum class WriteFailure { None, Open, Write, Rename };

struct WriteOutcome {
  WriteFailure failure = WriteFailure::None;
  std::string systemMessage;  // the system's text for the error, when there is one
  bool ok() const { return failure == WriteFailure::None; }
};

// Writes `bytes` to `target`. When the target is a symbolic link, the file it leads to is
// replaced and the link kept. A missing parent folder is created. An existing target keeps
// its permission bits.
WriteOutcome replaceFileContents(const std::filesystem::path& target, std::string_view bytes);

// Copies the file `source` (links followed) to `destination`, replacing whatever is there,
// a symbolic link included, in one rename.
WriteOutcome replaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace zt::platform
