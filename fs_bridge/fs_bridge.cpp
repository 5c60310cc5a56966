#include "fs_bridge/fs_bridge.h"

#include <exception>
#include <utility>

#include "fs_bridge/fs_commands.h"
#include "fs_bridge/fs_session.h"

namespace zt::fs {

namespace {

constexpr std::string_view kUnauthorized = "Invalid or unauthorized path.";

// The member's text, "" when absent; nothing when it is present with another JSON type.
std::optional<std::string_view> optionalString(const Json& request, const char* key, std::string_view fallback = "") {
  auto member = request.find(key);
  if (member == request.end()) return fallback;
  if (!member->is_string()) return std::nullopt;
  return std::string_view(member->get_ref<const std::string&>());
}

Json wrongType(const Json& id, const char* key) {
  return fsErrorReply(id, std::string("Invalid request: \"") + key + "\" must be a string.");
}

}  // namespace

FsBridge::FsBridge(std::filesystem::path left, std::filesystem::path right)
    : fsSessionLeft(std::move(left)), fsSessionRight(std::move(right)) {}

void FsBridge::resetRoots(std::filesystem::path left, std::filesystem::path right) {
  fsSessionLeft = std::move(left);
  fsSessionRight = std::move(right);
}

std::string FsBridge::handleFsRequest(const std::string& requestText) {
  Json request;
  try {
    request = Json::parse(requestText);
  } catch (const Json::parse_error& error) {
    return toReplyText(fsErrorReply(nullptr, error.what()));
  } catch (const std::exception&) {
    return toReplyText(fsErrorReply(nullptr, "Invalid request: the text cannot be parsed."));
  }
  return handleFsRequest(request);
}

std::string FsBridge::handleFsRequest(const Json& request) {
  Json id = nullptr;
  try {
    if (request.is_object()) {
      if (auto member = request.find("id"); member != request.end()) id = *member;
    }
    return answer(request, id);
  } catch (const std::bad_alloc&) {
    return toReplyText(fsErrorReply(id, "Not enough memory for this request."));
  } catch (const std::exception& error) {
    return toReplyText(fsErrorReply(id, std::string("File-system request failed: ") + error.what()));
  }
}

std::optional<AuthorizedPath> FsBridge::resolvePath(std::string_view side, std::string_view relativePath,
                                                    platform::LinkMode lastComponent) const {
  const std::filesystem::path& root = side == "right" ? fsSessionRight : fsSessionLeft;
  return authorizePath(root, relativePath, lastComponent);
}

std::string FsBridge::answer(const Json& request, const Json& id) const {
  if (!request.is_object()) return toReplyText(fsErrorReply(id, "Invalid request: expected a JSON object."));
  std::optional<std::string_view> type = optionalString(request, "type");
  if (!type) return toReplyText(wrongType(id, "type"));
  if (*type == "fs.session") {
    Json session = sessionObject(fsSessionLeft, fsSessionRight);
    return toReplyText(Json{{"type", "fsSession"}, {"id", id}, {"session", std::move(session)}});
  }

  std::optional<std::string_view> side = optionalString(request, "side", "left");
  if (!side) return toReplyText(wrongType(id, "side"));
  std::optional<std::string_view> path = optionalString(request, "path");
  if (!path) return toReplyText(wrongType(id, "path"));
  platform::LinkMode lastComponent = *type == "fs.delete" ? platform::LinkMode::NoFollow : platform::LinkMode::Follow;
  std::optional<AuthorizedPath> resolved = resolvePath(*side, *path, lastComponent);
  if (!resolved) return toReplyText(fsErrorReply(id, kUnauthorized));

  if (*type == "fs.read") return readFile(id, *resolved);
  if (*type == "fs.write") {
    std::optional<std::string_view> data = optionalString(request, "dataBase64");
    if (!data) return toReplyText(wrongType(id, "dataBase64"));
    return toReplyText(writeFile(id, *resolved, *data));
  }
  if (*type == "fs.list") return toReplyText(listFolder(id, *resolved));
  if (*type == "fs.stat") return toReplyText(statEntry(id, *resolved));
  if (*type == "fs.mkdir") return toReplyText(makeFolder(id, *resolved));
  if (*type == "fs.delete") return toReplyText(deleteEntry(id, *resolved));
  if (*type == "fs.compare") {
    std::optional<AuthorizedPath> left = resolvePath("left", *path);
    std::optional<AuthorizedPath> right = resolvePath("right", *path);
    if (!left || !right) return toReplyText(fsErrorReply(id, "Invalid path."));
    return toReplyText(compareSides(id, *left, *right));
  }
  return toReplyText(fsErrorReply(id, "Unknown fs command: " + std::string(*type)));
}

}  // namespace zt::fs
