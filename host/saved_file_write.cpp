#include "host/saved_file_write.h"

#include <cstdint>
#include <optional>

#include "fs_bridge/base64.h"
#include "platform/atomic_replace.h"

namespace zt::app {

std::variant<SavedFileWrite, Json> savedFileWriteOf(Json message, const DialogChoices& choices) {
  Json id = requestId(message);
  auto path = message.is_object() ? message.find("path") : message.end();
  auto data = message.is_object() ? message.find("dataBase64") : message.end();
  if (!message.is_object() || path == message.end() || !path->is_string() || data == message.end() ||
      !data->is_string()) {
    return makeErrorReply(id, "INVALID_PARAMS", "writeSavedFile requires string 'path' and 'dataBase64'.");
  }
  const auto& chosen = path->get_ref<const std::string&>();
  if (!choices.wasSaved(chosen)) {
    return makeErrorReply(id, "PATH_REFUSED",
                          "Only a file chosen in this program's save dialog can be written; " + chosen + " was not.");
  }
  SavedFileWrite write{std::move(id), chosen, std::move(data->get_ref<std::string&>())};
  return write;
}

Json writeSavedFile(const SavedFileWrite& write) {
  std::string bytes = fs::decodeBase64(write.dataBase64);
  if (auto failure = platform::replaceFileAtomically(write.path, bytes)) {
    return makeErrorReply(write.id, "WRITE_FAILED", *failure);
  }
  return Json{{"type", "savedFileWritten"},
              {"id", write.id},
              {"path", write.path},
              {"size", static_cast<std::uint64_t>(bytes.size())}};
}

}  // namespace zt::app
