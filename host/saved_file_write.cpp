/*
 * Splits a save into a check that touches no file and a write that carries everything it needs, so
 * the two can run on different threads.
 */
#include "host/saved_file_write.h"

#include <cstdint>
#include <optional>

#include "fs_bridge/base64.h"
#include "platform/atomic_replace.h"

namespace zt::app {

std::variant<SavedFileWrite, Json> savedFileWriteOf(ParameterReader& parameters, const Json& id,
                                                    const DialogChoices& choices) {
  parameters.requireStrings({"path", "dataBase64"});
  if (!parameters.ok()) return parameters.errorReply(id);
  std::string chosen = parameters.string("path");
  // The path comes from the page, so it is matched against the recorded save choices before a
  // write is built.
  if (!choices.wasSaved(chosen)) {
    return makeErrorReply(id, "PATH_REFUSED",
                          "Only a file chosen in this program's save dialog can be written; " + chosen + " was not.");
  }
  return SavedFileWrite{id, std::move(chosen), parameters.string("dataBase64")};
}

Json writeSavedFile(const SavedFileWrite& write) {
  std::string bytes = fs::decodeBase64(write.dataBase64);
  if (auto failure = platform::replaceFileAtomically(write.path, bytes)) {
    return makeErrorReply(write.id, "WRITE_FAILED", *failure);
  }
  // The size counts decoded bytes: "aGk=" reports 2, not 4.
  return Json{{"type", "savedFileWritten"},
              {"id", write.id},
              {"path", write.path},
              {"size", static_cast<std::uint64_t>(bytes.size())}};
}

}  // namespace zt::app
