/*
 * Checks the host's command helpers as plain functions, with no window or real dialog: each test
 * feeds them strings, parsed JSON or a made-up dialog outcome and compares what comes back with a
 * literal expected value. Most tests walk a table of cases, so a new rule is usually one more row.
 * Two dialog tests cover the two ends of one path, from the page's message to a dialog request and
 * from a request with its outcome to the reply. The last one covers the scripted answers, which
 * yield outcomes of the same type. Files are made only where a reply must report a size read from
 * disk.
 */
#include "host/host_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "host/scripted_dialogs.h"
#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

TEST(HostCommands, LaunchFilesAreReportedOnce) {
  TempFolder temp;
  std::string file = (temp.path() / "left.db").string();
  std::ofstream(file) << "12345";
  std::string folder = temp.path().string();

  struct Case {
    std::string left, right;
    Json expectedLeft, expectedRight;
  };
  // The size comes from disk: the five bytes written above give 5, while a missing file and a
  // folder both give 0 and still keep their path and name. An empty string means no launch file
  // and gives null, not an object with an empty path.
  const std::vector<Case> cases = {
      {file, "", Json{{"path", file}, {"name", "left.db"}, {"size", 5}}, nullptr},
      {"", "/no/such/file.json", nullptr, Json{{"path", "/no/such/file.json"}, {"name", "file.json"}, {"size", 0}}},
      {folder, file, Json{{"path", folder}, {"name", temp.path().filename().string()}, {"size", 0}},
       Json{{"path", file}, {"name", "left.db"}, {"size", 5}}},
      {"", "", nullptr, nullptr},
  };
  for (const auto& testCase : cases) {
    // Copies, because the cases are const and the call changes the strings it is given: that is
    // how a launch file gets reported only once.
    std::string left = testCase.left;
    std::string right = testCase.right;
    Json first = launchFilesReply(7, left, right);
    EXPECT_EQ(first, (Json{{"type", "launchFiles"}, {"id", 7}, {"left", testCase.expectedLeft},
                           {"right", testCase.expectedRight}}));
    // The same two variables again, now used up, so both sides are null whatever the case held.
    // The null id must come back as null rather than be left out.
    Json second = launchFilesReply(nullptr, left, right);
    EXPECT_EQ(second, (Json{{"type", "launchFiles"}, {"id", nullptr}, {"left", nullptr}, {"right", nullptr}}));
  }
}

TEST(HostCommands, OpenExternalSchemeRule) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org", true}, {"http://example.org/a?b", true}, {"HTTPS://example.org", false},
      {"Http://example.org", false}, {"mailto:a@b.c", false},          {"file:///etc/passwd", false},
      {"javascript:alert(1)", false}, {" https://example.org", false}, {"", false},
  };
  for (const auto& [url, openable] : cases) EXPECT_EQ(isOpenableExternalUrl(url), openable) << url;
  EXPECT_EQ(externalOpenedReply("x"), (Json{{"type", "externalOpened"}, {"id", "x"}, {"ok", true}}));
}

TEST(HostCommands, DialogRequests) {
  // Two of the five filters survive. An entry without a spec, one that is no object and one whose
  // name is a number are dropped without failing the request, unlike a "filters" that is no array.
  // The defaultName is there to show that an open dialog ignores it.
  Json openMessage = Json::parse(R"({"type":"pickFile","id":4,"title":"Pick","folder":true,
      "filters":[{"name":"Databases","spec":"*.db; *.sqlite"},{"name":"No spec"},{"name":"All","spec":"*.*"},
                 "junk",{"name":1,"spec":"*.x"}],"defaultName":"ignored.txt"})");
  ParameterReader openParameters(openMessage, "pickFile");
  DialogRequest open = dialogRequestOf(openParameters, 4, DialogKind::Open);
  EXPECT_TRUE(openParameters.ok());
  EXPECT_EQ(open.id, 4);
  EXPECT_EQ(open.title, "Pick");
  EXPECT_TRUE(open.folder);
  EXPECT_EQ(open.defaultName, std::nullopt);
  // Fatal on a wrong count, since the lines below index into the list.
  ASSERT_EQ(open.filters.size(), 2u);
  EXPECT_EQ(open.filters[0].name, "Databases");
  EXPECT_EQ(open.filters[0].patterns, (std::vector<std::string>{"*.db", "*.sqlite"}));
  EXPECT_EQ(open.filters[1].patterns, (std::vector<std::string>{"*"}));

  // A null title counts as absent, not as a wrong type, and "folder" has no effect on a save
  // dialog.
  Json saveMessage = Json::parse(R"({"type":"saveFile","title":null,"defaultName":"report.html","defaultExt":"html",
                                     "folder":true})");
  ParameterReader saveParameters(saveMessage, "saveFile");
  DialogRequest save = dialogRequestOf(saveParameters, nullptr, DialogKind::Save);
  EXPECT_TRUE(saveParameters.ok());
  EXPECT_EQ(save.id, nullptr);
  EXPECT_EQ(save.title, std::nullopt);
  EXPECT_FALSE(save.folder);
  EXPECT_EQ(save.defaultName, "report.html");
  EXPECT_EQ(save.defaultExt, "html");
  EXPECT_TRUE(save.filters.empty());

  // A member of the wrong type is a fault of the request, named in its message.
  for (const char* text : {R"({"title":5})", R"({"filters":"*.html"})", R"({"defaultExt":[]})"}) {
    Json message = Json::parse(text);
    ParameterReader parameters(message, "saveFile");
    dialogRequestOf(parameters, nullptr, DialogKind::Save);
    EXPECT_FALSE(parameters.ok()) << text;
    EXPECT_TRUE(parameters.error().starts_with("saveFile parameter '")) << parameters.error();
  }
}

TEST(HostCommands, FilterPatternsAndDefaultExtension) {
  // Specs are split at semicolons, trimmed, and empty pieces dropped: " *.json ; ;*.ndjson;" has
  // four pieces, two of them blank, and gives two patterns. "*.*" becomes "*", which also matches
  // names without a dot.
  const std::vector<std::pair<std::string, std::vector<std::string>>> patterns = {
      {"*.db;*.sqlite", {"*.db", "*.sqlite"}}, {" *.json ; ;*.ndjson;", {"*.json", "*.ndjson"}},
      {"*.*", {"*"}}, {"", {}}, {"report.txt", {"report.txt"}},
  };
  for (const auto& [spec, expected] : patterns) EXPECT_EQ(filterPatterns(spec), expected) << spec;

  // The extension may come with or without its dot and is added only when the file name has none.
  // The dot in "/x.y/report" belongs to the folder, so ".sql" is still added there.
  const std::vector<std::tuple<std::string, std::string, std::string>> extensions = {
      {"/x/report", "html", "/x/report.html"}, {"/x/report", ".sql", "/x/report.sql"},
      {"/x/report.txt", "html", "/x/report.txt"}, {"/x.y/report", "sql", "/x.y/report.sql"},
      {"/x/report", "", "/x/report"},
  };
  for (const auto& [path, extension, expected] : extensions) {
    EXPECT_EQ(withDefaultExtension(path, extension), expected) << path << " + " << extension;
  }
}

TEST(HostCommands, DialogReplies) {
  TempFolder temp;
  std::string file = (temp.path() / "chosen.db").string();
  std::ofstream(file) << "abc";
  DialogRequest open;
  open.kind = DialogKind::Open;
  open.id = 9;
  DialogRequest save;
  save.kind = DialogKind::Save;
  save.id = "s";
  struct Case {
    // Points at one of the two requests above, which must outlive the table.
    const DialogRequest* request;
    DialogOutcome outcome;
    Json reply;
  };
  // A chosen but empty path gets the same error as a failed dialog. An open reply carries the
  // size, 3 for "abc"; a save reply has none, as its target need not exist yet. The id is echoed
  // in its own type, a number or a string.
  const std::vector<Case> cases = {
      {&open, {DialogStatus::Chosen, file},
       Json{{"type", "filePicked"}, {"id", 9}, {"cancelled", false}, {"path", file}, {"name", "chosen.db"}, {"size", 3}}},
      {&open, {DialogStatus::Cancelled, {}}, Json{{"type", "filePicked"}, {"id", 9}, {"cancelled", true}}},
      {&open, {DialogStatus::CreateFailed, {}},
       Json{{"type", "error"}, {"id", 9}, {"code", "DIALOG_FAILED"}, {"message", "Failed to create file open dialog."}}},
      {&open, {DialogStatus::Failed, {}},
       Json{{"type", "error"}, {"id", 9}, {"code", "DIALOG_ERROR"}, {"message", "Could not read selected file path."}}},
      {&open, {DialogStatus::Chosen, ""},
       Json{{"type", "error"}, {"id", 9}, {"code", "DIALOG_ERROR"}, {"message", "Could not read selected file path."}}},
      {&save, {DialogStatus::Chosen, "/new/out.sql"},
       Json{{"type", "fileSaved"}, {"id", "s"}, {"cancelled", false}, {"path", "/new/out.sql"}, {"name", "out.sql"}}},
      {&save, {DialogStatus::Cancelled, {}}, Json{{"type", "fileSaved"}, {"id", "s"}, {"cancelled", true}}},
      {&save, {DialogStatus::CreateFailed, {}},
       Json{{"type", "error"}, {"id", "s"}, {"code", "DIALOG_FAILED"}, {"message", "Failed to create file save dialog."}}},
      {&save, {DialogStatus::Failed, {}},
       Json{{"type", "error"}, {"id", "s"}, {"code", "DIALOG_ERROR"}, {"message", "Could not get save file path."}}},
  };
  for (const auto& testCase : cases) EXPECT_EQ(dialogReply(*testCase.request, testCase.outcome), testCase.reply);
}

TEST(HostCommands, CompareRootsParameters) {
  Json valid = Json::parse(R"({"left":"/a","right":"/b c"})");
  ParameterReader validParameters(valid, "setCompareRoots");
  EXPECT_EQ(compareRootsOf(validParameters)->right, "/b c");
  // A missing side, a wrong type, a null and a message that is no object all end in the same text,
  // so the page sees one error for any bad pair.
  for (const char* text : {R"({"left":"/a"})", R"({"left":"/a","right":3})", R"({"left":null,"right":"/b"})", "[]"}) {
    Json message = Json::parse(text);
    ParameterReader parameters(message, "setCompareRoots");
    EXPECT_EQ(compareRootsOf(parameters), std::nullopt) << text;
    EXPECT_EQ(parameters.error(), "setCompareRoots requires string 'left' and 'right' paths.") << text;
  }
  EXPECT_EQ(compareRootsSetReply(1, {"/a", "/b"}),
            (Json{{"type", "compareRootsSet"}, {"id", 1}, {"left", "/a"}, {"right", "/b"}}));
  EXPECT_EQ(compareRootsRefusedReply(2)["code"], "ROOTS_REFUSED");
}

TEST(HostCommands, ScriptedDialogAnswers) {
  auto parsed = ScriptedDialogs::parse(
      R"([{"path":"/a.db"},{"cancelled":true},{"failure":"create"},{"failure":"error"}])");
  ASSERT_TRUE(std::holds_alternative<ScriptedDialogs>(parsed));
  // A reference, so that each call to next() moves on through the one parsed script.
  auto& scripted = std::get<ScriptedDialogs>(parsed);
  // Five outcomes from four answers: once the script runs out, a further dialog counts as
  // cancelled.
  const std::vector<DialogOutcome> expected = {
      {DialogStatus::Chosen, "/a.db"}, {DialogStatus::Cancelled, {}}, {DialogStatus::CreateFailed, {}},
      {DialogStatus::Failed, {}},      {DialogStatus::Cancelled, {}},  // used up
  };
  for (const auto& outcome : expected) {
    DialogOutcome next = scripted.next();
    EXPECT_EQ(next.status, outcome.status);
    EXPECT_EQ(next.path, outcome.path);
  }
  // A refused script comes back as a string instead of the dialogs. The root must be an array, a
  // path must not be empty, and "cancelled" is accepted as true but not as false.
  const std::vector<std::string> invalid = {R"({"path":"/a"})", R"([{"path":""}])", R"([{"cancelled":false}])",
                                            R"([{"failure":"other"}])", R"([3])", "not json"};
  for (const auto& text : invalid) EXPECT_TRUE(std::holds_alternative<std::string>(ScriptedDialogs::parse(text))) << text;
  // A file that cannot be read is reported in the same way as a bad script.
  EXPECT_TRUE(std::holds_alternative<std::string>(ScriptedDialogs::load("/no/such/answers.json")));
}

}  // namespace
}  // namespace zt::app
