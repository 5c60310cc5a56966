/*
 * Both entry points hand replaceFile a callback that fills the descriptor it receives, then
 * translate the outcome into a WriteOutcome. They share saveOptions and differ in link handling:
 * writing bytes follows a link at the target, while copying replaces the link. A callback signals
 * failure by returning false with the error number stored in its second argument.
 */
#include "platform/atomic_file_write.h"

#include <cerrno>
#include <system_error>

#include "platform/atomic_replace.h"
#include "platform/file_copy.h"
#include "platform/file_descriptor.h"

namespace zt::platform {

namespace {

std::string systemText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Saving writes through a link at the target because the user opened the file by that
// name; the temporary name is fixed so an interrupted save leaves one known leftover.
ReplaceOptions saveOptions(ReplaceOptions::LinkAtTarget links) {
  ReplaceOptions options;
  options.temporaryName = ReplaceOptions::TemporaryName::TargetWithSuffix;
  options.linkAtTarget = links;
  options.createMissingFolders = true;
  options.guardTarget = false;
  return options;
}

WriteOutcome toWriteOutcome(const ReplaceOutcome& outcome) {
  switch (outcome.failure) {
    case ReplaceFailure::None: return {};
    // A refusal shares the Open result, so callers tell the two apart only by the message.
    case ReplaceFailure::Refused:
    case ReplaceFailure::Open: return {WriteFailure::Open, outcome.systemMessage};
    case ReplaceFailure::Write: return {WriteFailure::Write, outcome.systemMessage};
    case ReplaceFailure::Rename: return {WriteFailure::Rename, outcome.systemMessage};
  }
  // Reached only by a value outside the cases above; it counts as a failed write, not as success.
  return {WriteFailure::Write, outcome.systemMessage};
}

}  // namespace

WriteOutcome replaceFileContents(const std::filesystem::path& target, std::string_view bytes) {
  return toWriteOutcome(replaceFile(target, saveOptions(ReplaceOptions::LinkAtTarget::Followed),
                                    [bytes](int descriptor, int& error) {
                                      if (writeAll(descriptor, bytes)) return true;
                                      // Taken straight after the failed write, before another call
                                      // can overwrite errno.
                                      error = errno;
                                      return false;
                                    }));
}

WriteOutcome replaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& destination) {
  // The source is opened first, so an unreadable one returns before replaceFile is called for the
  // destination.
  FileDescriptor input = openForCopy(source);
  if (!input.isOpen()) return {WriteFailure::Open, systemText(errno)};
  return toWriteOutcome(replaceFile(destination, saveOptions(ReplaceOptions::LinkAtTarget::Replaced),
                                    [&input](int descriptor, int& error) {
                                      return copyAll(input.get(), descriptor, error);
                                    }));
}

}  // namespace zt::platform
