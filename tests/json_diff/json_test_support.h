// Shared by the loading, matching and listing tests: documents parsed from text, sessions
// built from two texts, and a private temporary folder for file-level cases.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "json_diff/document_parser.h"
#include "json_diff/json_session.h"
#include "json_diff/tree_matcher.h"

namespace zt::json::loading_testing {

namespace fs = std::filesystem;

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own per test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() /
           ("zt_json_load_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Parses text held in an owned buffer; returns the failure message or "".
inline std::string parseText(JsonDocument& document, simdjson::ondemand::parser& parser, const std::string& text,
                             bool asStream = false) {
  document.text.assignOwned(text);
  auto error = parseDocument(document, parser, asStream);
  return error ? *error : std::string();
}

// A session over two texts, matched; stream when either text fails to be one JSON value.
inline void loadSession(JsonSession& session, const std::string& left, const std::string& right,
                        bool asStream = false) {
  ASSERT_EQ(parseText(session.left, session.parser, left, asStream), "");
  ASSERT_EQ(parseText(session.right, session.parser, right, asStream || session.left.isNdjson), "");
  if (session.right.isNdjson && !session.left.isNdjson) wrapAsStream(session.left);
  computeMatch(session);
  session.sessionOpen = true;
}

}  // namespace zt::json::loading_testing
