// Creates or replaces a file so that it holds either its old content or the complete new
// one, never a truncated mix: the bytes go to a new temporary file in the same folder
// (created exclusively, never through a link), reach the disk, and are renamed over the
// target, which keeps its permission bits. Caller's thread; failures are result values,
// and after a failure the old file is untouched and the temporary file is gone.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"
#include "platform/process_leftovers.h"

namespace zt::platform {

// The suffix of every temporary file written beside a target before it replaces it.
inline constexpr std::string_view kTemporarySuffix = ".zt_tmp";

struct ReplaceOptions {
  enum class TemporaryName {
    HiddenRandom,       // ".<12 hex digits>.zt_tmp" beside the target, a fresh name per try
    TargetWithSuffix,   // "<target>.zt_tmp"; a leftover or a link planted there is removed
  };
  enum class LinkAtTarget {
    Replaced,  // the rename puts a regular file where the link was
    Followed,  // the file a chain of links leads to is replaced and the links are kept
  };
  TemporaryName temporaryName = TemporaryName::HiddenRandom;
  LinkAtTarget linkAtTarget = LinkAtTarget::Replaced;
  // Missing parent folders are created (best effort) before the temporary file.
  bool createMissingFolders = false;
  // Refuses up front a target that is not a regular file (links followed) or that the user
  // may not write, and keeps the owner as well as the mode; renaming needs only a writable
  // folder, so without this a read-only file would be replaced.
  bool guardTarget = true;
};

enum class ReplaceFailure { None, Refused, Open, Write, Rename };

struct ReplaceOutcome {
  ReplaceFailure failure = ReplaceFailure::None;
  std::string message;        // what failed, with the path and the system's text
  std::string systemMessage;  // the system's text alone, when there is one
  bool ok() const { return failure == ReplaceFailure::None; }
};

// A replacement while it is being written: the temporary file is open beside the target
// and recorded as a leftover (process_leftovers.h), so a crash leaves at worst a file the
// next start removes. commit() brings it to disk and renames it over the target; destroyed
// uncommitted, it removes the temporary file. Move-only; one thread at a time.
class PendingReplacement {
 public:
  PendingReplacement() = default;
  ~PendingReplacement();
  PendingReplacement(PendingReplacement&&) noexcept = default;
  PendingReplacement& operator=(PendingReplacement&&) noexcept;
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  // Checks the target as `options` ask and creates the temporary file; not open on
  // failure, with `failure` saying why (a target holding a NUL byte is refused).
  static PendingReplacement begin(const std::filesystem::path& target, const ReplaceOptions& options,
                                  ReplaceOutcome& failure);
  // The same for the entry `name` of an open folder (links at the name are not followed:
  // RootFolder::locate has followed them); `folderPath` names the folder in messages.
  static PendingReplacement beginIn(FileDescriptor folder, const std::filesystem::path& folderPath,
                                    const std::string& name, const ReplaceOptions& options, ReplaceOutcome& failure);

  bool isOpen() const { return file.isOpen(); }
  int descriptor() const { return file.get(); }
  // The temporary file's path, for a library that must open it by name.
  std::filesystem::path temporaryPath() const { return folderPath / temporaryName; }
  // Where the file lands (after the links at the target were followed, when asked).
  std::filesystem::path destination() const { return folderPath / destinationName; }

  // Syncs and closes the temporary file, then renames it over the target.
  ReplaceOutcome commit();

 private:
  void discard() noexcept;

  FileDescriptor folder;
  std::filesystem::path folderPath;
  std::string destinationName;
  std::string temporaryName;
  FileDescriptor file;
  LeftoverRecord record;
};

// Fills the open temporary file; on failure answers false with `error` set to an errno value.
using ReplacementFill = std::function<bool(int descriptor, int& error)>;

ReplaceOutcome replaceFile(const std::filesystem::path& target, const ReplaceOptions& options,
                           const ReplacementFill& fill);

// `replaceFile` with the default options and `bytes` as content; the error text on failure.
std::optional<std::string> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zt::platform
