// The record of a file being written, on any system: what it holds at each step of the
// file's life (see process_leftovers.h) and its removal once the file is done with.
#include <system_error>

#include "platform/leftover_record_system.h"
#include "platform/leftover_record_text.h"
#include "platform/process_leftovers.h"

namespace zt::platform {

namespace {

std::filesystem::path absoluteOrEmpty(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::filesystem::path() : absolute;
}

}  // namespace

LeftoverRecord::LeftoverRecord(const std::filesystem::path& path, int descriptor) {
  LeftoverRecordText text;
  if (!leftovers::identityOf(descriptor, text.volume, text.index)) return;
  const std::filesystem::path absolute = absoluteOrEmpty(path);
  if (absolute.empty()) return;
  text.path = absolute.string();
  std::filesystem::path record = leftovers::newRecordPath();
  if (record.empty() || !leftovers::placeRecord(record, formatLeftoverRecord(text))) return;
  recordPath = std::move(record);
}

LeftoverRecord LeftoverRecord::ahead(const std::filesystem::path& path) {
  LeftoverRecord made;
  std::filesystem::path absolute = absoluteOrEmpty(path);
  if (absolute.empty()) return made;
  LeftoverRecordText text;
  text.path = absolute.string();
  text.beforeCreation = true;
  std::filesystem::path record = leftovers::newRecordPath();
  if (record.empty() || !leftovers::placeRecord(record, formatLeftoverRecord(text))) return made;
  made.recordPath = std::move(record);
  made.recordedPath = std::move(absolute);
  return made;
}

void LeftoverRecord::identify(int descriptor) {
  if (recordPath.empty() || recordedPath.empty()) return;
  LeftoverRecordText text;
  if (!leftovers::identityOf(descriptor, text.volume, text.index)) return;
  text.path = recordedPath.string();
  // On failure the record made ahead stays, and still covers the file while it is empty.
  if (leftovers::placeRecord(recordPath, formatLeftoverRecord(text))) recordedPath.clear();
}

void LeftoverRecord::dismiss() noexcept {
  if (recordPath.empty()) return;
  leftovers::removeRecord(recordPath);
  recordPath.clear();
  recordedPath.clear();
}

}  // namespace zt::platform
