#include "fs_bridge/fs_bridge.h"

#include <utility>


namespace zt::fs {

FsBridge::FsBridge(std::filesystem::path left, std::filesystem::path right)
    : fsSessionLeft(std::move(left)), fsSessionRight(std::move(right)) {}

std::string FsBridge::handleFsRequest(const std::string& requestText) {
  Json request = Json::parse(requestText, nullptr, false);
  return handleFsRequest(request);
}

std::string FsBridge::handleFsRequest(const Json& request) {
  Json id = nullptr;
  if (request.is_object() && request.contains("id")) id = request["id"];
  return toReplyText(Json{{"type", "error"}, {"id", id}, {"message", "Not implemented yet."}});
}

}  // namespace zt::fs
