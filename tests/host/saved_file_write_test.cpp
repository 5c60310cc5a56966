/*
 * Checks saving in its two stages: savedFileWriteOf turns a message into either a SavedFileWrite
 * or an error reply, depending on the dialog choices recorded before, and writeSavedFile then puts
 * the decoded bytes on disk and builds the answer. The check helper runs the first stage alone, so
 * refusals are tested without touching the disk. The write tests then look at the real file, the
 * folder around it and the error texts.
 */
#include "host/saved_file_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "fs_bridge/base64.h"
#include "tests/host/temp_folder.h"
#include "tests/support/test_system.h"

namespace zt::app {
namespace {

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened also gives
// an empty string, so an empty result alone does not prove that the file exists.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream input(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// Encodes the bytes as the page would send them; the fixed id 5 is what the replies are compared
// with.
Json writeMessage(const std::string& path, const std::string& bytes) {
  return Json{{"type", "writeSavedFile"}, {"id", 5}, {"path", path}, {"dataBase64", fs::encodeBase64(bytes)}};
}

// The id is looked up only in an object, because value throws on other JSON such as the array [1];
// those get a null id and are left to the parameter check.
std::variant<SavedFileWrite, Json> check(const Json& message, const DialogChoices& choices) {
  ParameterReader parameters(message, "writeSavedFile");
  Json id = message.is_object() ? message.value("id", Json()) : Json();
  return savedFileWriteOf(parameters, id, choices);
}

// A path counts only when a save dialog ended as Chosen with a path that is not empty. Each record
// below breaks one of these conditions, except the first.
TEST(SavedFileWrite, OnlyPathsChosenInASaveDialogAreAccepted) {
  DialogChoices choices;
  choices.record(DialogKind::Save, {DialogStatus::Chosen, "/out/chosen.diff"});
  choices.record(DialogKind::Save, {DialogStatus::Cancelled, "/out/cancelled.diff"});
  choices.record(DialogKind::Save, {DialogStatus::Failed, "/out/failed.diff"});
  choices.record(DialogKind::Save, {DialogStatus::Chosen, ""});
  choices.record(DialogKind::Open, {DialogStatus::Chosen, "/out/picked.diff"});

  struct Case {
    std::string path;
    bool accepted;
  };
  // Paths are compared as exact text, without normalising: "/out/./chosen.diff" names the same
  // file and is still refused.
  const std::vector<Case> cases = {
      {"/out/chosen.diff", true},
      {"/out/cancelled.diff", false},
      {"/out/failed.diff", false},
      {"", false},
      {"/out/picked.diff", false},  // an open dialog asked nobody whether to replace it
      {"/out/./chosen.diff", false},  // the same file spelled otherwise: only the dialog's spelling
      {"/out/chosen.diff/", false},
      {"/out/other.diff", false},
  };
  for (const auto& testCase : cases) {
    auto checked = check(writeMessage(testCase.path, "x"), choices);
    if (testCase.accepted) {
      // Asserted first because std::get throws when the variant holds the other type.
      ASSERT_TRUE(std::holds_alternative<SavedFileWrite>(checked)) << testCase.path;
      const auto& write = std::get<SavedFileWrite>(checked);
      EXPECT_EQ(write.id, 5);
      EXPECT_EQ(write.path, testCase.path);
      // Base64 of the single byte "x": the content is still encoded at this stage.
      EXPECT_EQ(write.dataBase64, "eA==");
    } else {
      ASSERT_TRUE(std::holds_alternative<Json>(checked)) << testCase.path;
      const auto& reply = std::get<Json>(checked);
      EXPECT_EQ(reply["type"], "error");
      EXPECT_EQ(reply["id"], 5);
      EXPECT_EQ(reply["code"], "PATH_REFUSED") << testCase.path;
      EXPECT_NE(reply["message"].get<std::string>().find("save dialog"), std::string::npos);
    }
  }
  // Open and save choices are kept apart in both directions: a picked path may not be written, and
  // a saved one does not count as picked.
  EXPECT_TRUE(choices.wasPicked("/out/picked.diff"));
  EXPECT_FALSE(choices.wasPicked("/out/chosen.diff"));  // a saved path is no compare root
}

// The path "/a" was chosen in a save dialog, so none of these messages can fail for its path: a
// missing or wrongly typed parameter is the only reason left, and it must give INVALID_PARAMS.
TEST(SavedFileWrite, ParametersOfTheWrongTypeAreInvalid) {
  DialogChoices choices;
  choices.record(DialogKind::Save, {DialogStatus::Chosen, "/a"});
  const std::vector<std::string> invalid = {
      R"({"type":"writeSavedFile","id":1,"path":"/a"})",
      R"({"type":"writeSavedFile","id":1,"dataBase64":"eA=="})",
      R"({"type":"writeSavedFile","id":1,"path":["/a"],"dataBase64":"eA=="})",
      R"({"type":"writeSavedFile","id":1,"path":"/a","dataBase64":null})",
      R"([1])",
  };
  for (const auto& text : invalid) {
    auto checked = check(Json::parse(text), choices);
    ASSERT_TRUE(std::holds_alternative<Json>(checked)) << text;
    EXPECT_EQ(std::get<Json>(checked)["code"], "INVALID_PARAMS") << text;
  }
}

// One recorded choice serves all three writes, so a choice is not used up by saving.
TEST(SavedFileWrite, WritesTheDecodedBytesAgainAndAgain) {
  TempFolder temp;
  std::string target = (temp.path() / "export.diff").string();
  DialogChoices choices;
  choices.record(DialogKind::Save, {DialogStatus::Chosen, target});
  // The first text needs its length spelled out: 6 + 6 bytes for the two lines, then a zero byte,
  // 0xff, CR and LF make 16. Without the 16 the string would end at the zero byte, after 12. The
  // next one has 7 bytes, so leftovers of the longer file would show.
  const std::vector<std::string> contents = {
      std::string("--- a\n+++ b\n\0\xff\r\n", 16),  // created, every byte kept
      "shorter",                                     // replaced, nothing of the old left
      "",                                            // an empty export is still a file
  };
  for (const auto& bytes : contents) {
    auto checked = check(writeMessage(target, bytes), choices);
    ASSERT_TRUE(std::holds_alternative<SavedFileWrite>(checked));
    Json reply = writeSavedFile(std::get<SavedFileWrite>(checked));
    // The reported size is that of the decoded bytes, not of the longer Base64 text.
    EXPECT_EQ(reply, (Json{{"type", "savedFileWritten"}, {"id", 5}, {"path", target}, {"size", bytes.size()}}));
    EXPECT_EQ(readFile(target), bytes);
  }
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()), 1);
}

// Builds the SavedFileWrite by hand and so skips the check of choices, which leaves the file
// system as the only source of errors. The id is a string here and must come back as one.
TEST(SavedFileWrite, FailuresNameTheSystemsReason) {
  TempFolder temp;
  std::filesystem::create_directory(temp.path() / "folder");
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {(temp.path() / "missing" / "out.diff").string(), zt::testing::missingFolderReason()},
      {(temp.path() / "folder").string(), "Not a regular file"},
  };
  for (const auto& testCase : cases) {
    Json reply = writeSavedFile({"w", testCase.path, fs::encodeBase64("data")});
    EXPECT_EQ(reply["type"], "error") << testCase.path;
    EXPECT_EQ(reply["id"], "w");
    EXPECT_EQ(reply["code"], "WRITE_FAILED");
    EXPECT_NE(reply["message"].get<std::string>().find(testCase.reason), std::string::npos) << reply.dump();
  }
  // A failed write must leave things as they were: the missing parent is not created, and the
  // folder is not replaced by a file.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "folder"));
}

}  // namespace
}  // namespace zt::app
