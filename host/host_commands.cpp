#include "host/host_commands.h"

#include <filesystem>
#include <system_error>

namespace zt::app {

HostCommand hostCommandOf(const Json& message) {
  if (!message.is_object()) return HostCommand::None;
  auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return HostCommand::None;
  const auto& name = type->get_ref<const std::string&>();
  if (name == "pickFile") return HostCommand::PickFile;
  if (name == "saveFile") return HostCommand::SaveFile;
  if (name == "getLaunchFiles") return HostCommand::GetLaunchFiles;
  if (name == "openExternal") {
    auto url = message.find("url");
    if (url != message.end() && url->is_string()) return HostCommand::OpenExternal;
  }
  return HostCommand::None;
}

Json requestId(const Json& message) {
  if (message.is_object()) {
    auto id = message.find("id");
    if (id != message.end()) return *id;
  }
  return nullptr;
}

Json fileInfo(const std::string& path) {
  namespace stdfs = std::filesystem;
  stdfs::path asPath(path);
  std::string name = asPath.filename().string();
  if (name.empty()) name = asPath.parent_path().filename().string();  // a path ending in "/"
  std::error_code error;
  std::uintmax_t size = 0;
  if (stdfs::is_regular_file(asPath, error)) {
    size = stdfs::file_size(asPath, error);
    if (error) size = 0;
  }
  return Json{{"path", path}, {"name", name}, {"size", static_cast<std::uint64_t>(size)}};
}

Json launchFilesReply(const Json& id, std::string& launchLeft, std::string& launchRight) {
  Json reply{{"type", "launchFiles"},
             {"id", id},
             {"left", launchLeft.empty() ? Json(nullptr) : fileInfo(launchLeft)},
             {"right", launchRight.empty() ? Json(nullptr) : fileInfo(launchRight)}};
  launchLeft.clear();
  launchRight.clear();
  return reply;
}

bool isOpenableExternalUrl(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

Json externalOpenedReply(const Json& id) { return Json{{"type", "externalOpened"}, {"id", id}, {"ok", true}}; }

Json pickFileFailedReply(const Json& id) {
  return makeErrorReply(id, "DIALOG_FAILED", "Failed to create file open dialog.");
}

Json saveFileFailedReply(const Json& id) {
  return makeErrorReply(id, "DIALOG_FAILED", "Failed to create file save dialog.");
}

}  // namespace zt::app
