// The part of the atomic replace that is the same on every system: ownership of a pending
// replacement, and filling one and putting it in place. Creating, committing and discarding
// the temporary file are in atomic_replace_system.cpp.
#include "platform/atomic_replace.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/file_descriptor.h"

namespace zt::platform {

PendingReplacement::~PendingReplacement() { discard(); }

PendingReplacement& PendingReplacement::operator=(PendingReplacement&& other) noexcept {
  if (this != &other) {
    discard();
    folder = std::move(other.folder);
    folderPath = std::move(other.folderPath);
    destinationName = std::move(other.destinationName);
    temporaryName = std::move(other.temporaryName);
    file = std::move(other.file);
    record = std::move(other.record);
    other.temporaryName.clear();
  }
  return *this;
}

ReplaceOutcome replaceFile(const std::filesystem::path& target, const ReplaceOptions& options,
                           const ReplacementFill& fill) {
  ReplaceOutcome outcome;
  PendingReplacement pending = PendingReplacement::begin(target, options, outcome);
  if (!pending.isOpen()) return outcome;
  int error = 0;
  if (!fill(pending.descriptor(), error)) {
    std::string text = std::error_code(error, std::generic_category()).message();
    return {ReplaceFailure::Write, "Cannot write " + pending.temporaryPath().string() + ": " + text, text};
  }
  return pending.commit();
}

std::optional<std::string> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  ReplaceOutcome outcome = replaceFile(target, ReplaceOptions{}, [bytes](int descriptor, int& error) {
    if (writeAll(descriptor, bytes)) return true;
    error = errno;
    return false;
  });
  if (outcome.ok()) return std::nullopt;
  return std::move(outcome.message);
}

}  // namespace zt::platform
