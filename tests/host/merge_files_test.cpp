/*
 * Checks the file side of a three-way merge: the inputs are read into one JSON reply, a request to
 * write the result is checked, and the result is written to the output. MergePaths names the three
 * inputs and then the output, and file contents travel as base64. A write goes through two stages:
 * mergeResultWriteOf gives either an accepted MergeResultWrite or an error reply, and only an
 * accepted one is handed to writeMergeResult. MergeOutcome turns the saves made into the exit
 * status.
 */
#include "host/merge_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "fs_bridge/base64.h"
#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

namespace stdfs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// test reads the file again.
void writeFile(const stdfs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The write a message asks for, read as the request road reads it.
std::variant<MergeResultWrite, Json> writeOf(const Json& message, const MergePaths& paths) {
  ParameterReader parameters(message, "writeMergeResult");
  // The message is const, and the JSON library does not allow indexing a const object with a key
  // it lacks, so each message passed in must hold an id.
  return mergeResultWriteOf(parameters, message["id"], paths);
}

std::string readFile(const stdfs::path& path) {
  std::ifstream input(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

TEST(MergeFiles, EachInputIsReadOrNamedWithItsReason) {
  TempFolder temp;
  writeFile(temp.path() / "text.txt", "line\n");
  writeFile(temp.path() / "empty.txt", "");
  // The length is given because the text has a zero byte in it; built from the literal alone, the
  // string would stop after "PK".
  writeFile(temp.path() / "binary.bin", std::string("PK\0\3", 4));
  stdfs::create_directories(temp.path() / "folder");
  writeFile(temp.path() / "locked.txt", "secret\n");
  stdfs::permissions(temp.path() / "locked.txt", stdfs::perms::none);
  // Root can open the file in spite of its permissions, so the locked case is added further down
  // only when this open fails.
  bool runsAsRoot = std::ifstream(temp.path() / "locked.txt").good();

  struct Case {
    std::string name;
    std::string data;   // expected text when read
    std::string error;  // a part of the expected reason otherwise
  };
  std::vector<Case> cases = {
      {"text.txt", "line\n", ""},
      {"empty.txt", "", ""},
      {"binary.bin", "", "binary"},
      {"folder", "", "folder"},
      {"missing.txt", "", "does not exist"},
  };
  if (!runsAsRoot) cases.push_back({"locked.txt", "", "cannot be opened"});
  for (const auto& testCase : cases) {
    std::string path = (temp.path() / testCase.name).string();
    // The file under test goes in as the base, and the other two inputs are readable, so a failure
    // can only belong to the base.
    Json reply = mergeFilesReply(3, {path, (temp.path() / "text.txt").string(), (temp.path() / "text.txt").string(), "/out/m"});
    ASSERT_EQ(reply["type"], "mergeFiles");
    EXPECT_EQ(reply["id"], 3);
    const Json& base = reply["base"];
    EXPECT_EQ(base["path"], path);
    EXPECT_EQ(base["name"], testCase.name);
    if (testCase.error.empty()) {
      // An empty file is a valid input: it must have the data member, holding no bytes, and no
      // error.
      ASSERT_TRUE(base.contains("dataBase64")) << testCase.name << ": " << base.dump();
      EXPECT_EQ(fs::decodeBase64(base["dataBase64"].get<std::string>()), testCase.data) << testCase.name;
      EXPECT_FALSE(base.contains("error")) << testCase.name;
    } else {
      ASSERT_TRUE(base.contains("error")) << testCase.name;
      EXPECT_NE(base["error"].get<std::string>().find(testCase.error), std::string::npos) << base["error"];
      EXPECT_FALSE(base.contains("dataBase64")) << testCase.name;
    }
    // A base that cannot be read must not keep the other inputs from being read.
    EXPECT_TRUE(reply["local"].contains("dataBase64"));
  }
  stdfs::permissions(temp.path() / "locked.txt", stdfs::perms::owner_all);
}

TEST(MergeFiles, OutputProblemsAndNoMerge) {
  TempFolder temp;
  writeFile(temp.path() / "a.txt", "a\n");
  std::string file = (temp.path() / "a.txt").string();
  // Output problems are reported inside the output member of a normal reply. An empty path and a
  // folder are problems; a file that does not exist yet is not, since the merge will create it.
  EXPECT_TRUE(mergeFilesReply(1, {file, file, file, ""})["output"]["error"].get<std::string>().find("No output") != std::string::npos);
  EXPECT_TRUE(mergeFilesReply(1, {file, file, file, temp.path().string()})["output"]["error"].get<std::string>().find("folder") != std::string::npos);
  EXPECT_FALSE(mergeFilesReply(1, {file, file, file, (temp.path() / "new.txt").string()})["output"].contains("error"));
  // Empty paths mean that no merge was started, and all four members are then null.
  Json none = mergeFilesReply(1, {});
  for (const char* member : {"base", "local", "remote", "output"}) EXPECT_TRUE(none[member].is_null()) << member;
}

TEST(MergeFiles, WriteReplacesTheOutputOrKeepsItWithTheReason) {
  TempFolder temp;
  stdfs::path output = temp.path() / "merged.txt";
  writeFile(output, "old\n");
  MergePaths paths{"b", "l", "r", output.string()};

  struct Case {
    Json message;
    std::string code;  // empty: accepted
    bool resolved;
  };
  // An accepted request is resolved only with zero conflicts left; with 2 left it is still
  // accepted, so partial work can be saved. A wrong type is refused and not converted, so the text
  // "0" does not pass for the number, and a missing count is refused too.
  const std::vector<Case> cases = {
      {Json{{"type", "writeMergeResult"}, {"id", 7}, {"dataBase64", fs::encodeBase64("new\n")}, {"conflictsLeft", 0}}, "", true},
      {Json{{"type", "writeMergeResult"}, {"id", 7}, {"dataBase64", fs::encodeBase64("x\n")}, {"conflictsLeft", 2}}, "", false},
      {Json{{"type", "writeMergeResult"}, {"id", 7}, {"dataBase64", 5}, {"conflictsLeft", 0}}, "INVALID_PARAMS", false},
      {Json{{"type", "writeMergeResult"}, {"id", 7}, {"dataBase64", ""}}, "INVALID_PARAMS", false},
      {Json{{"type", "writeMergeResult"}, {"id", 7}, {"dataBase64", ""}, {"conflictsLeft", "0"}}, "INVALID_PARAMS", false},
  };
  for (const auto& testCase : cases) {
    auto checked = writeOf(testCase.message, paths);
    if (!testCase.code.empty()) {
      ASSERT_TRUE(std::holds_alternative<Json>(checked)) << testCase.message.dump();
      EXPECT_EQ(std::get<Json>(checked)["code"], testCase.code);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<MergeResultWrite>(checked)) << testCase.message.dump();
    EXPECT_EQ(std::get<MergeResultWrite>(checked).resolved, testCase.resolved);
  }

  auto write = std::get<MergeResultWrite>(writeOf(cases[0].message, paths));
  Json written = writeMergeResult(write, paths);
  EXPECT_EQ(written["type"], "savedFileWritten");
  // The size counts decoded bytes: "new\n" is 4 bytes, while its base64 form has 8 characters.
  EXPECT_EQ(written["size"], 4);
  EXPECT_EQ(readFile(output), "new\n");

  // No merge started: nothing may be written, whatever the page sends.
  EXPECT_EQ(std::get<Json>(writeOf(cases[0].message, {}))["code"], "NO_MERGE");
  // Three named inputs are not enough: without an output path the request is refused as if there
  // were no merge.
  EXPECT_EQ(std::get<Json>(writeOf(cases[0].message, {"b", "l", "r", ""}))["code"], "NO_MERGE");

  // An output inside a folder that does not exist: an error reply and nothing made.
  MergePaths unwritable{"b", "l", "r", (temp.path() / "no" / "such" / "m.txt").string()};
  // The write was already accepted, so this failure comes from the writing stage and not from the
  // check of the request.
  Json failed = writeMergeResult(write, unwritable);
  EXPECT_EQ(failed["type"], "error");
  EXPECT_EQ(failed["code"], "WRITE_FAILED");
  EXPECT_FALSE(stdfs::exists(temp.path() / "no"));
}

TEST(MergeFiles, ExitStatusFollowsTheLastSave) {
  // Each save replaces the result of the one before, and the status starts at 1, so leaving
  // without a save counts as unresolved.
  MergeOutcome outcome;
  EXPECT_EQ(outcome.exitStatus(), 1);  // never saved
  outcome.saved(true);
  EXPECT_EQ(outcome.exitStatus(), 0);
  outcome.saved(false);  // saved again with conflicts left
  EXPECT_EQ(outcome.exitStatus(), 1);
}

}  // namespace
}  // namespace zt::app
