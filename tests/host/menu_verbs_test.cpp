/*
 * Runs the menu actions against a temporary data folder and reads the written service menus and
 * scripts back from disk, then repeats the main actions through the built executable. VerbsFixture
 * ties a store and a selection file to one data folder, and the menu functions receive both in a
 * MenuContext. Order matters within a test: a selection or second install works on the files of
 * earlier steps, and uninstall is checked by listing what is left. Labels, display names, locale
 * choice and reading the selection are checked by tables, and quoting by running a generated
 * script.
 */
#include "host/menu_verbs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/file_manager_verbs.h"
#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

namespace stdfs = std::filesystem;

// Binary mode keeps line ends as they were written, which the exact comparisons below depend on. A
// file that cannot be opened reads as an empty string, so a missing file shows up as a failed text
// search and not as an error here.
std::string readAll(const stdfs::path& file) {
  std::ifstream input(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

// Every regular file below a folder (the verbs this program left behind).
std::vector<stdfs::path> filesBelow(const stdfs::path& folder) {
  std::vector<stdfs::path> files;
  std::error_code error;
  // The error_code forms keep a missing folder from throwing: error is set, the body never runs
  // and the list stays empty. The uninstall checks therefore hold whether the data folder is gone
  // or only has empty folders in it.
  for (stdfs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->is_regular_file()) files.push_back(entry->path());
  }
  return files;
}

// std::system returns a wait status, not an exit code, so the code has to be unpacked. A shell
// ended by a signal gives -1, which matches none of the codes the tests expect.
int runShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Members are initialised in the order they are declared, so temp has to come first, then data,
// then the store and selection that are built from it. Each context() call describes the same data
// folder, so the steps of a test see one another's files.
struct VerbsFixture {
  TempFolder temp;
  stdfs::path data = temp.path() / "data";
  FileManagerVerbStore store{data};
  stdfs::path selection = leftSelectionFile(data);
  MenuContext context(bool chinese = false) { return MenuContext{store, selection, "/opt/zentrel/zentrel", chinese}; }
};

TEST(MenuVerbs, InstallThenUninstallLeaveNothingBehind) {
  VerbsFixture fixture;
  ASSERT_TRUE(installMenu(fixture.context()));
  stdfs::path files = fixture.store.serviceMenuFile(kSelectFilesKey);
  stdfs::path folders = fixture.store.serviceMenuFile(kSelectFoldersKey);
  EXPECT_NE(readAll(files).find("MimeType=all/allfiles;"), std::string::npos);
  EXPECT_NE(readAll(folders).find("MimeType=inode/directory;"), std::string::npos);
  EXPECT_NE(readAll(files).find("Name=Select as left to compare (Zentrel)\n"), std::string::npos);
  EXPECT_NE(readAll(files).find("Exec=\"/opt/zentrel/zentrel\" --select-left %f\n"), std::string::npos);
  // Only the owner's execute bit is required; the bits for group and others are left open.
  EXPECT_TRUE((stdfs::status(files).permissions() & stdfs::perms::owner_exec) != stdfs::perms::none);
  // Both select verbs share their English label, so one script holds both kinds.
  stdfs::path script = fixture.store.nautilusScript("Select as left to compare (Zentrel)");
  // With "||" the program starts only when the clicked path is not a folder, with "&&" only when
  // it is. exec replaces the shell, so the line that applies also ends the script and the program
  // starts once.
  EXPECT_NE(readAll(script).find("[ -d \"$1\" ] || exec '/opt/zentrel/zentrel' --select-left \"$1\""), std::string::npos);
  EXPECT_NE(readAll(script).find("[ -d \"$1\" ] && exec '/opt/zentrel/zentrel' --select-left \"$1\""), std::string::npos);
  // The validator is optional: where it is not installed this step is skipped and the test can
  // still pass.
  if (runShell("command -v desktop-file-validate >/dev/null") == 0) {
    EXPECT_EQ(runShell("desktop-file-validate '" + files.string() + "' '" + folders.string() + "' >/dev/null 2>&1"), 0);
  }

  // The selected path is a folder, so this adds the folder compare menu, its script and the
  // selection file to the two select menus and their one shared script.
  ASSERT_TRUE(selectLeft(fixture.context(), (fixture.temp.path()).string()));
  ASSERT_TRUE(installMenu(fixture.context()));  // again: replaces, adds nothing
  EXPECT_EQ(filesBelow(fixture.data).size(), 6u);  // 3 service menus, 2 scripts, the selection
  EXPECT_TRUE(uninstallMenu(fixture.context()));
  EXPECT_EQ(filesBelow(fixture.data), std::vector<stdfs::path>{});
}

TEST(MenuVerbs, SelectLeftReplacesTheCompareVerbAndItsLabel) {
  VerbsFixture fixture;
  stdfs::path folder = fixture.temp.path() / "left folder";
  stdfs::create_directories(folder);
  // The name mixes an ampersand, double quotes, spaces and a non-ASCII letter, so the label and
  // the script's file name must carry all of them.
  stdfs::path file = fixture.temp.path() / "R&D \"notes\" é.txt";
  std::ofstream(file) << "x";

  struct Step {
    stdfs::path selected;
    const char* presentKey;
    const char* absentKey;
    std::string label;
    std::string scriptLine;
  };
  // The order gives absentKey its weight: at the first step no compare verb exists yet, while at
  // the second the folder verb is there and must give way to the file verb. In the label R&D
  // becomes R&&D.
  const std::vector<Step> steps = {
      {folder, kCompareFoldersKey, kCompareFilesKey, "Compare with \u201cleft folder\u201d", "&& exec"},
      {file, kCompareFilesKey, kCompareFoldersKey, "Compare with \u201cR&&D \"notes\" é.txt\u201d", "|| exec"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(selectLeft(fixture.context(), step.selected.string()));
    EXPECT_EQ(readAll(fixture.selection), step.selected.string());  // no line end
    EXPECT_EQ(readLeftSelection(fixture.selection), step.selected.string());
    std::string menu = readAll(fixture.store.serviceMenuFile(step.presentKey));
    EXPECT_NE(menu.find("Name=" + step.label + "\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("--compare-with %f"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(fixture.store.serviceMenuFile(step.absentKey))) << step.selected;
    stdfs::path script = fixture.store.nautilusScript(step.label);
    EXPECT_NE(readAll(script).find(step.scriptLine), std::string::npos) << script;
    // A directory iterator equal to a default-built one is at its end, so this asks for at least
    // one script in the folder.
    EXPECT_EQ(stdfs::directory_iterator(fixture.store.nautilusScriptsFolder()) == stdfs::directory_iterator(), false);
  }
  // Nautilus shows the name as written: the doubled ampersand is single there.
  EXPECT_EQ(fixture.store.nautilusScript("Compare with \u201cR&&D\u201d").filename().string(), "Compare with \u201cR&D\u201d");

  // The clean-up after a window session removes the compare verb and the selection only.
  ASSERT_TRUE(installMenu(fixture.context()));
  // The loop above left the file compare verb and a selection in place, so the clean-up has both
  // to remove. The install just before it added the select verbs, which must stay.
  cleanUpAtExit(fixture.context());
  EXPECT_FALSE(stdfs::exists(fixture.selection));
  EXPECT_FALSE(stdfs::exists(fixture.store.serviceMenuFile(kCompareFilesKey)));
  EXPECT_TRUE(stdfs::exists(fixture.store.serviceMenuFile(kSelectFilesKey)));
  // The one script left is the one both English select verbs share; the compare script has gone.
  EXPECT_EQ(filesBelow(fixture.store.nautilusScriptsFolder()).size(), 1u);
}

TEST(MenuVerbs, DisplayNames) {
  // Forty characters is the longest name shown whole. At 41 the middle gives way to an ellipsis:
  // the first 20 characters, the ellipsis and the last 19 make 40 again.
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  const std::string fortyOne = forty + "E";
  // Each of these characters takes three bytes in UTF-8, so the text has 41 characters in 123
  // bytes. A limit counted in bytes would shorten it at the wrong place or cut through a
  // character.
  const std::string chinese41 = [] {
    std::string text;
    for (int index = 0; index < 41; ++index) text += "\u6587";
    return text;
  }();
  const std::string chinese20 = chinese41.substr(0, 20 * 3);
  const std::string chinese19 = chinese41.substr(0, 19 * 3);
  // Only the last part of the path is shown, with each ampersand doubled, so "&&" becomes "&&&&".
  // A path that ends in a slash has no last part and is shown whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/x/" + forty, forty},
      {"/x/" + fortyOne, "abcdefghijklmnopqrst\u2026wxyz0123456789ABCDE"},
      {"/x/" + chinese41, chinese20 + "\u2026" + chinese19},
      {"/x/R&D.txt", "R&&D.txt"},
      {"/x/&&", "&&&&"},
      {"/", "/"},
      {"/x/folder/", "/x/folder/"},
      {"relative.db", "relative.db"},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(selectionDisplayName(path), shown) << path;
}

TEST(MenuVerbs, LabelsFollowTheLocale) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool chinese;
  };
  // The first variable that is set decides, in the order LC_ALL, LC_MESSAGES, LANG: "C" in the
  // first beats a Chinese LANG. An empty string counts as unset, so {"", "", "zh"} is Chinese. The
  // zu_ZA row rules out a match on the first letter alone.
  const std::vector<Case> cases = {
      {nullptr, nullptr, "zh_CN.UTF-8", true}, {nullptr, nullptr, "zh_TW.UTF-8", true},
      {nullptr, "zh_HK", "en_US.UTF-8", true}, {"C", nullptr, "zh_CN.UTF-8", false},
      {"", "", "zh", true},                    {nullptr, nullptr, "en_GB.UTF-8", false},
      {nullptr, nullptr, "zu_ZA", false},      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(isChineseLocale(testCase.lcAll, testCase.lcMessages, testCase.lang), testCase.chinese)
        << (testCase.lang ? testCase.lang : "(unset)");
  }
  // The first argument says whether the verb is for folders, the second whether the label is
  // Chinese. Only the Chinese labels tell files from folders, which is why an English install
  // writes one select script and a Chinese one writes two.
  EXPECT_EQ(selectLabel(false, true), "选为左侧对比文件 (Zentrel)");
  EXPECT_EQ(selectLabel(true, true), "选为左侧对比文件夹 (Zentrel)");
  EXPECT_EQ(selectLabel(true, false), "Select as left to compare (Zentrel)");
  EXPECT_EQ(compareLabel("a.db", true), "与\u201ca.db\u201d对比");
  EXPECT_EQ(compareLabel("a.db", false), "Compare with \u201ca.db\u201d");

  VerbsFixture fixture;
  ASSERT_TRUE(installMenu(fixture.context(true)));
  EXPECT_TRUE(stdfs::exists(fixture.store.nautilusScript("选为左侧对比文件 (Zentrel)")));
  EXPECT_TRUE(stdfs::exists(fixture.store.nautilusScript("选为左侧对比文件夹 (Zentrel)")));
  EXPECT_NE(readAll(fixture.store.serviceMenuFile(kSelectFoldersKey)).find("Name=选为左侧对比文件夹 (Zentrel)"),
            std::string::npos);
}

TEST(MenuVerbs, ReadingTheSelection) {
  TempFolder temp;
  // All trailing carriage returns and line feeds are dropped, while a space inside the path stays.
  // A byte that is not valid UTF-8 becomes the replacement character, so the result is valid text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/x/left.db\r\n", "/x/left.db"}, {"/x/left.db\n\n", "/x/left.db"}, {"/x/a b\r", "/x/a b"},
      {"", ""},                          {"/x/\xFF.db", "/x/\xEF\xBF\xBD.db"},
  };
  stdfs::path file = temp.path() / "left_selection.utf8";
  for (const auto& [content, path] : cases) {
    std::ofstream(file, std::ios::binary) << content;
    EXPECT_EQ(readLeftSelection(file), path) << content;
  }
  // A missing file reads the same as an empty one, so a caller cannot tell "never selected" from
  // "selected nothing".
  EXPECT_EQ(readLeftSelection(temp.path() / "missing"), "");
  EXPECT_EQ(leftSelectionFile(temp.path()), temp.path() / "Zentrel" / "left_selection.utf8");
  // Without a data folder the file gets a longer name of its own; the check leaves open which
  // folder it is put in.
  EXPECT_EQ(leftSelectionFile("").filename(), "zentrel_left_selection.utf8");
}

TEST(MenuVerbs, CommandsPassTheClickedPathIntact) {
  TempFolder temp;
  // A stand-in for the program that records the arguments it was given, one per line.
  stdfs::path recorder = temp.path() / "it's \"zentrel\" $HOME";
  stdfs::path record = temp.path() / "arguments.txt";
  // The quoted "$@" keeps each argument whole, so a path split on its way here would give extra
  // lines in the record.
  std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n";
  // The scripts start the recorder with exec, which needs the execute permission.
  stdfs::permissions(recorder, stdfs::perms::owner_all);

  FileManagerVerbStore store(temp.path() / "data");
  MenuContext context{store, temp.path() / "selection", recorder.string(), false};
  ASSERT_TRUE(installMenu(context));
  stdfs::path script = store.nautilusScript(selectLabel(false, false));
  // One file and one folder, so that both lines of the shared select script get used.
  const std::vector<std::string> clicked = {
      (temp.path() / "with space 'quote' \"double\" $(touch x) `y` é 文件.txt").string(),
      temp.path().string(),
  };
  std::ofstream(clicked[0]) << "x";
  for (const auto& path : clicked) {
    std::string quoted = "'";
    // Inside single quotes the shell treats only the single quote itself as special. It is written
    // by closing the quotes, adding an escaped quote and opening them again: it's becomes
    // 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    ASSERT_EQ(runShell("'" + script.string() + "' " + quoted), 0);
    EXPECT_EQ(readAll(record), "--select-left\n" + path + "\n");
    // Without this a later script that never started the recorder could be compared with the
    // record of the run before.
    stdfs::remove(record);
  }
  EXPECT_FALSE(stdfs::exists(temp.path() / "x"));

  // The service menu's Exec keeps the program path one argument.
  const std::vector<std::pair<std::string, std::string>> execs = {
      {"/opt/zentrel/zentrel", "\"/opt/zentrel/zentrel\" --select-left %f"},
      {"/opt/my apps/zentrel", "\"/opt/my apps/zentrel\" --select-left %f"},
      {"/opt/a\"b$c`d\\e%f/zentrel", "\"/opt/a\\\"b\\$c\\`d\\\\e%%f/zentrel\" --select-left %f"},
  };
  for (const auto& [executable, exec] : execs) EXPECT_EQ(serviceMenuExec({executable, "--select-left"}), exec);
}

TEST(MenuVerbs, ExecutableExitCodesAndCleanUp) {
  TempFolder temp;
  stdfs::path data = temp.path() / "data";
  stdfs::path left = temp.path() / "left file.db";
  std::ofstream(left) << "x";
  // With both display variables removed a window cannot open, so the failing start below fails on
  // a desktop machine too. XDG_DATA_HOME sends the files to the temporary folder and not to the
  // user's own.
  std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + data.string() + "' ";
  auto run = [&](const std::string& arguments) {
    return runShell(environment + ZT_EXECUTABLE + " " + arguments + " >/dev/null 2>&1");
  };
  FileManagerVerbStore store(data);
  stdfs::path selection = leftSelectionFile(data);

  EXPECT_EQ(run("--install-menu"), 0);
  EXPECT_TRUE(stdfs::exists(store.serviceMenuFile(kSelectFilesKey)));
  // Two actions in one command must both take effect. The path has a space in it and is quoted for
  // the shell.
  EXPECT_EQ(run("--select-left '" + left.string() + "' --install-menu"), 0);
  EXPECT_EQ(readAll(selection), left.string());
  EXPECT_TRUE(stdfs::exists(store.serviceMenuFile(kCompareFilesKey)));
  // A start that fails (no display here) keeps the selection for the next try.
  EXPECT_EQ(run("--compare-with /x/right.db"), 1);
  EXPECT_TRUE(stdfs::exists(selection));
  // The stdio driver is no window session: it leaves the selection too.
  EXPECT_EQ(runShell(environment + ZT_EXECUTABLE + " --stdio --compare-with /x/r.db </dev/null >/dev/null 2>&1"), 0);
  EXPECT_TRUE(stdfs::exists(selection));
  EXPECT_EQ(run("--uninstall-menu"), 0);
  EXPECT_EQ(filesBelow(data), std::vector<stdfs::path>{});

  // The labels follow the user's locale.
  std::string chinese = "env -u LC_ALL -u LC_MESSAGES LANG=zh_CN.UTF-8 XDG_DATA_HOME='" + data.string() + "' ";
  // LC_ALL and LC_MESSAGES are removed from this environment because either would win over LANG.
  EXPECT_EQ(runShell(chinese + ZT_EXECUTABLE + " --install-menu >/dev/null 2>&1"), 0);
  EXPECT_TRUE(stdfs::exists(store.nautilusScript("选为左侧对比文件夹 (Zentrel)")));
  EXPECT_EQ(run("--uninstall-menu"), 0);

  // A data folder that cannot be written: the actions that write fail with code 1.
  stdfs::path blocked = temp.path() / "blocked";
  // A regular file stands where the data folder should be, so no folder can be made below it.
  // Unlike removed permissions, this also stops a run as root.
  std::ofstream(blocked) << "a file, not a folder";
  std::string blockedEnvironment = "env XDG_DATA_HOME='" + blocked.string() + "' ";
  EXPECT_EQ(runShell(blockedEnvironment + ZT_EXECUTABLE + " --install-menu >/dev/null 2>&1"), 1);
  EXPECT_EQ(runShell(blockedEnvironment + ZT_EXECUTABLE + " --select-left /x >/dev/null 2>&1"), 1);
  // Uninstall has nothing to remove here, and that counts as success.
  EXPECT_EQ(runShell(blockedEnvironment + ZT_EXECUTABLE + " --uninstall-menu >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace zt::app
