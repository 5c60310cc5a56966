// Test helpers for the file bridge: two scratch roots and a call that sends one request
// text through the dispatcher, as the page's requests go, and returns the reply parsed, so
// tests compare JSON values, not substrings.
#pragma once

#include <string>

#include "core/dispatcher.h"
#include "fs_bridge/fs_bridge.h"
#include "protocol/protocol.h"
#include "tests/platform/scratch_folder.h"

namespace zt::fs {

inline std::string replyText(FsBridge& bridge, const std::string& text) {
  core::Dispatcher dispatcher(&bridge);
  return dispatcher.handleRequest(text, {});
}
inline Json ask(FsBridge& bridge, const Json& request) { return Json::parse(replyText(bridge, request.dump())); }
inline Json askText(FsBridge& bridge, const std::string& text) { return Json::parse(replyText(bridge, text)); }

inline Json errorReply(const Json& id, const std::string& code, const std::string& message) {
  return Json{{"type", "error"}, {"id", id}, {"code", code}, {"message", message}};
}

// A scratch folder holding left/, right/ and a private XDG_DATA_HOME, with a bridge on the two roots.
class BridgeFixture {
 public:
  zt::testing::ScratchFolder scratch;
  zt::testing::ScopedEnvironment dataHome{"XDG_DATA_HOME", (scratch / "data").string()};
  std::filesystem::path left = scratch / "left";
  std::filesystem::path right = scratch / "right";
  std::filesystem::path trash = scratch / "data/Trash";
  FsBridge bridge{left, right};

  BridgeFixture() {
    std::filesystem::create_directories(left);
    std::filesystem::create_directories(right);
  }
};

}  // namespace zt::fs
