// Shared by the edit, save, slice and stepping tests: a private temporary folder, files
// written from text, and a JSON engine opened on two of them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/json_diff/json_commands.h"

namespace zt::json::testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() /
           ("zt_json_edits_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Writes the two texts as files (with the given extension) and opens them.
inline Json openPair(JsonCommands& engine, const TempFolder& folder, const std::string& left, const std::string& right,
                     const std::string& extension = ".json", Json extra = Json::object()) {
  const fs::path leftPath = folder.path / ("left" + extension);
  const fs::path rightPath = folder.path / ("right" + extension);
  writeFile(leftPath, left);
  writeFile(rightPath, right);
  Json request = std::move(extra);
  request["type"] = "json.open";
  request["leftPath"] = leftPath.string();
  request["rightPath"] = rightPath.string();
  return engine.open(request, {});
}

// Ids of every difference the request's filters let through, stepping from nothing until
// the walk wraps.
inline std::vector<std::string> stepThroughAll(JsonCommands& engine, Json request, bool backwards = false) {
  std::vector<std::string> ids;
  request["delta"] = backwards ? -1 : 1;
  request["currentId"] = "";
  for (int guard = 0; guard < 100000; ++guard) {
    const Json step = engine.stepDiff(request);
    if (step["targetId"].is_null()) break;
    const std::string id = step["targetId"].get<std::string>();
    if (!ids.empty() && id == ids.front()) break;
    ids.push_back(id);
    request["currentId"] = id;
  }
  return ids;
}

// The whole current text of a side, read through json.slice.
inline std::string sideText(JsonCommands& engine, const std::string& side) {
  const Json slice = engine.slice(Json{{"side", side}, {"maxBytes", 4194304}});
  return slice.value("text", std::string());
}

}  // namespace zt::json::testing
