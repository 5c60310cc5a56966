/*
 * Saves an edited pair of JSON texts through the engine and checks the reply against what is then
 * on disk. The tests follow one path: a pair is opened in a temporary folder, a node is copied
 * from left to right so that side b has unsaved changes, and save is called. They then read back
 * the target, its .bak copy and the .zt_tmp name beside it. Covered are the side's own file, other
 * paths and spellings of it, saves that fail, and a temporary name that is already taken by a
 * link.
 */
#include <gtest/gtest.h>

#include "edit_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

// Looks at the directory entry itself, without following a symbolic link, so a link whose target
// is gone still counts as present. A plain exists on the path would miss such a leftover.
bool present(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

TEST(JsonSave, SavesOverTheOwnFileWithABackup) {
  TempFolder folder;
  JsonCommands engine;
  const std::string bom = "\xEF\xBB\xBF";
  ASSERT_EQ(openPair(engine, folder, R"({"a":1})", bom + R"({"a":2})").value("kind", ""), "ok");
  ASSERT_EQ(engine.copyNodes(Json{{"nodeIds", {"$.a"}}})["appliedCount"], 1);
  const fs::path right = folder.path / "right.json";
  const Json saved = engine.save(Json::object());
  // The size counts the byte-order mark kept from the right file: 3 bytes plus the 7 of {"a":1}
  // give 10.
  EXPECT_EQ(saved, (Json{{"ok", true},
                         {"side", "b"},
                         {"path", right.string()},
                         {"backupPath", right.string() + ".bak"},
                         {"size", 10},
                         {"dirty", {{"a", false}, {"b", false}}}}));
  EXPECT_EQ(readFile(right), bom + R"({"a":1})");
  EXPECT_EQ(readFile(right.string() + ".bak"), bom + R"({"a":2})");
  EXPECT_FALSE(present(right.string() + ".zt_tmp"));

  // Saving side a (unchanged) with a side text other than "a" still saves b.
  EXPECT_EQ(engine.save(Json{{"side", "A"}})["side"], "A");
  // The reply echoes "A", but the backup shows which file was written: it now holds the result of
  // the first save, so right.json was saved a second time.
  EXPECT_EQ(readFile(right.string() + ".bak"), bom + R"({"a":1})");
  const Json left = engine.save(Json{{"side", "a"}});
  EXPECT_EQ(left["path"], (folder.path / "left.json").string());
  EXPECT_EQ(readFile(folder.path / "left.json"), R"({"a":1})");
}

TEST(JsonSave, OtherPathsAndSpellings) {
  struct Case {
    std::string name;
    std::string outputPath;  // relative to the folder
    bool backup;
    std::string realFile;  // where the bytes land, relative to the folder
  };
  const std::vector<Case> cases = {
      {"new folder is created, no backup", "new/deeper/out.json", false, "new/deeper/out.json"},
      {"another existing file is replaced without backup", "other.json", false, "other.json"},
      {"a second spelling of the own file", "./sub/../right.json", true, "right.json"},
      {"the own file through a symbolic link", "link.json", true, "right.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    JsonCommands engine;
    // The spelling ./sub/../right.json can be resolved by the system only while sub exists.
    fs::create_directories(folder.path / "sub");
    writeFile(folder.path / "other.json", "old");
    fs::create_symlink("right.json", folder.path / "link.json");
    ASSERT_EQ(openPair(engine, folder, "[1,2]", "[1]").value("kind", ""), "ok");
    ASSERT_EQ(engine.copyNodes(Json{{"nodeIds", {"$[1]"}}})["appliedCount"], 1);
    const fs::path output = folder.path / c.outputPath;
    const Json saved = engine.save(Json{{"outputPath", output.string()}});
    ASSERT_TRUE(saved.value("ok", false)) << saved.dump();
    EXPECT_EQ(saved["path"], output.string());
    // The backup is named after the path as requested, not the file behind it: saving through
    // link.json gives link.json.bak.
    EXPECT_EQ(saved["backupPath"], c.backup ? output.string() + ".bak" : "");
    EXPECT_EQ(readFile(folder.path / c.realFile), "[1, 2]");
    if (c.backup) {
      EXPECT_EQ(readFile(output.string() + ".bak"), "[1]");
    }
    // A rename onto the link's own name would replace the link with a regular file and leave
    // right.json unchanged.
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.json"));
    EXPECT_FALSE(present(folder.path / (c.realFile + ".zt_tmp")));
    // The saved path becomes the document's file.
    EXPECT_EQ(engine.undo(Json::object())["rightName"], output.filename().string());
  }
}

TEST(JsonSave, FailuresLeaveTheTargetAsItWas) {
  struct Case {
    std::string name;
    std::string outputPath;  // relative to the folder
    std::string message;     // followed by the target path, or by the system's message
    bool messageEndsWithPath;
  };
  const std::vector<Case> cases = {
      {"folder that cannot be written", "plain.txt/out.json", "Cannot open output file for writing: ", true},
      {"path that is a directory", "directory.json", "Atomic rename failed when saving: ", true},
      {"backup that cannot be made", "", "Failed creating .bak backup before save: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    JsonCommands engine;
    writeFile(folder.path / "plain.txt", "plain");
    fs::create_directories(folder.path / "directory.json");
    // The other two cases do not reach this obstacle, because a backup is made only when saving
    // over the side's own file.
    fs::create_directories(folder.path / "right.json.bak");  // a backup cannot replace a folder
    ASSERT_EQ(openPair(engine, folder, "[1,2]", "[1]").value("kind", ""), "ok");
    ASSERT_EQ(engine.copyNodes(Json{{"nodeIds", {"$[1]"}}})["appliedCount"], 1);
    // An empty outputPath is sent as it stands and means the side's own file, while output still
    // names right.json for the checks below.
    const fs::path output = c.outputPath.empty() ? folder.path / "right.json" : folder.path / c.outputPath;
    const Json saved = engine.save(Json{{"outputPath", c.outputPath.empty() ? "" : output.string()}});
    ASSERT_TRUE(saved.contains("error")) << saved.dump();
    const std::string message = saved["error"];
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    if (c.messageEndsWithPath) {
      EXPECT_EQ(message, c.message + output.string());
    } else {
      EXPECT_GT(message.size(), c.message.size());
    }
    EXPECT_EQ(readFile(folder.path / "right.json"), "[1]");
    EXPECT_EQ(readFile(folder.path / "plain.txt"), "plain");
    EXPECT_TRUE(fs::is_directory(folder.path / "directory.json"));
    EXPECT_FALSE(present(output.string() + ".zt_tmp"));
    EXPECT_FALSE(present(folder.path / "right.json.bak.zt_tmp"));
    // Nothing was copied into side a, so this undo serves to read the state: b's edit must still
    // be pending and its file name unchanged.
    const Json snapshot = engine.undo(Json{{"side", "a"}});
    EXPECT_EQ(snapshot["dirty"]["b"], true);
    EXPECT_EQ(snapshot["rightName"], "right.json");
  }
}

TEST(JsonSave, APlantedTemporaryLinkIsNotWrittenThrough) {
  TempFolder folder;
  JsonCommands engine;
  ASSERT_EQ(openPair(engine, folder, "[1,2]", "[1]").value("kind", ""), "ok");
  writeFile(folder.path / "victim.txt", "precious");
  // The link sits on the very name the save uses for its temporary file. Opening that name for
  // plain writing would follow the link and overwrite victim.txt.
  fs::create_symlink(folder.path / "victim.txt", folder.path / "right.json.zt_tmp");
  ASSERT_EQ(engine.copyNodes(Json{{"nodeIds", {"$[1]"}}})["appliedCount"], 1);
  ASSERT_TRUE(engine.save(Json::object()).value("ok", false));
  EXPECT_EQ(readFile(folder.path / "right.json"), "[1, 2]");
  EXPECT_EQ(readFile(folder.path / "victim.txt"), "precious");
  EXPECT_FALSE(present(folder.path / "right.json.zt_tmp"));
}

}  // namespace
}  // namespace zt::json
