#include "host/launch_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

namespace stdfs = std::filesystem;

// Records which file-manager action ran, and answers like a real one would.
struct RecordedActions {
  std::vector<std::string> calls;
  bool installResult = true;
  bool selectResult = true;
  std::string storedLeft = "/stored/left.db";

  MenuActions actions() {
    return MenuActions{
        [this] { calls.push_back("install"); return installResult; },
        [this] { calls.push_back("uninstall"); return true; },
        [this](const std::string& path) { calls.push_back("select " + path); return selectResult; },
        [this] { calls.push_back("read"); return storedLeft; },
    };
  }
};

TEST(LaunchOptions, CommandLineTable) {
  TempFolder temp;
  // A web folder beside the "executable", so the search has something to find.
  stdfs::create_directories(temp.path() / "bin" / "web");
  std::ofstream(temp.path() / "bin" / "web" / "index.html") << "<!doctype html>";
  SearchFolders folders{temp.path() / "bin", temp.path() / "elsewhere"};
  std::string foundWeb = stdfs::weakly_canonical(temp.path() / "bin" / "web").string();

  struct Case {
    std::vector<std::string> arguments;
    bool exitNow;
    int exitCode;
    std::string left, right, page, webDir, devUrl;
    std::vector<std::string> calls;
    bool installResult = true;
    bool selectResult = true;
  };
  const std::vector<Case> cases = {
      {{}, false, 0, "", "", "", foundWeb, "", {}},
      {{"--left", "/a.SQLITE", "--right", "/b.sqlite"}, false, 0, "/a.SQLITE", "/b.sqlite", "db.html", foundWeb, "", {}},
      {{"--left", "/a.db", "--right", "/b.json"}, false, 0, "/a.db", "/b.json", "data.html?from=desktop", foundWeb, "", {}},
      {{"--page", "text.html", "--left", "/a.db"}, false, 0, "/a.db", "", "text.html", foundWeb, "", {}},
      {{"--left", "/a.db", "--left", "/c.md"}, false, 0, "/c.md", "", "text.html?from=desktop", foundWeb, "", {}},
      // Bare paths, as the file manager passes the chosen files: left, then right; one on
      // its own opens the launcher with that side filled. An option missing its value
      // (the last --left) is ignored like any unknown argument.
      {{"/bare/file.db", "--left"}, false, 0, "/bare/file.db", "", "", foundWeb, "", {}},
      {{"/a.db", "/b.json"}, false, 0, "/a.db", "/b.json", "data.html?from=desktop", foundWeb, "", {}},
      {{"/a.db", "/b.db", "/c.txt"}, false, 0, "/a.db", "/b.db", "db.html", foundWeb, "", {}},
      {{"--", "-dash.md", "--left"}, false, 0, "-dash.md", "--left", "code.html?from=desktop", foundWeb, "", {}},
      {{"/a.db", "--left", "/c.md"}, false, 0, "/c.md", "", "text.html?from=desktop", foundWeb, "", {}},
      {{"--right", "/r.json", "/bare.db"}, false, 0, "/bare.db", "/r.json", "data.html?from=desktop", foundWeb, "", {}},
      {{"--page", "text.html", "/one.db"}, false, 0, "/one.db", "", "text.html", foundWeb, "", {}},
      // Options match exactly: "--LEFT" is unknown, so its path is a bare one (no routing).
      {{"--LEFT", "/x.db"}, false, 0, "/x.db", "", "", foundWeb, "", {}},
      {{"--web-dir", "/no/such/folder", "--dev-url", "http://localhost:5173/"}, false, 0, "", "", "",
       "/no/such/folder", "http://localhost:5173/", {}},
      {{"--web-dir", ""}, false, 0, "", "", "", foundWeb, "", {}},
      {{"--compare-with", "/right.txt"}, false, 0, "/stored/left.db", "/right.txt", "text.html?from=desktop", foundWeb,
       "", {"read"}},
      {{"--left", "/l.db", "--compare-with", "/r.db"}, false, 0, "/stored/left.db", "/r.db", "db.html", foundWeb, "",
       {"read"}},
      // The one-shot actions end the reading: nothing after them is looked at.
      {{"--install-menu", "--left", "/a.db"}, true, 0, "", "", "", "", "", {"install"}},
      {{"--install-menu"}, true, 1, "", "", "", "", "", {"install"}, false},
      {{"--uninstall-menu", "--select-left", "/x"}, true, 0, "", "", "", "", "", {"uninstall"}},
      {{"--left", "/a.db", "--select-left", "/x y", "--install-menu"}, true, 0, "/a.db", "", "", "", "",
       {"select /x y"}},
      {{"--select-left", "/x"}, true, 1, "", "", "", "", "", {"select /x"}, true, false},
      {{"--select-left"}, false, 0, "", "", "", foundWeb, "", {}},
  };
  for (const auto& testCase : cases) {
    std::string label = ::testing::PrintToString(testCase.arguments);
    RecordedActions recorded;
    recorded.installResult = testCase.installResult;
    recorded.selectResult = testCase.selectResult;
    LaunchOptions options = readLaunchOptions(testCase.arguments, recorded.actions(), folders);
    EXPECT_EQ(options.exitNow, testCase.exitNow) << label;
    EXPECT_EQ(options.exitCode, testCase.exitCode) << label;
    EXPECT_EQ(options.left, testCase.left) << label;
    EXPECT_EQ(options.right, testCase.right) << label;
    EXPECT_EQ(options.page, testCase.page) << label;
    EXPECT_EQ(options.webDir, testCase.webDir) << label;
    EXPECT_EQ(options.devUrl, testCase.devUrl) << label;
    EXPECT_EQ(recorded.calls, testCase.calls) << label;
  }
}

// "zentrel LEFT RIGHT" as git difftool and the file manager start it: an option names its
// side wherever it stands, and a third path is refused rather than dropped.
TEST(LaunchOptions, BarePathsGiveWayToOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::string left, right;
    bool refused;
  };
  const std::vector<Case> cases = {
      {{"--left", "/l.db", "/bare.db"}, "/l.db", "", false},
      {{"/bare.db", "--left", "/l.db"}, "/l.db", "", false},
      {{"--right", "/r.db", "/a.db", "/b.db"}, "/a.db", "/r.db", false},
      {{"--compare-with", "/r.db", "/a.db", "/b.db"}, "/stored/left.db", "/r.db", false},
      {{"/a.db", "/b.db", "/c.db"}, "/a.db", "/b.db", true},
      {{"--", "/a.db", "/b.db", "-c.db"}, "/a.db", "/b.db", true},
  };
  for (const auto& testCase : cases) {
    std::string label = ::testing::PrintToString(testCase.arguments);
    RecordedActions recorded;
    LaunchOptions options = readLaunchOptions(testCase.arguments, recorded.actions(), {});
    EXPECT_EQ(options.left, testCase.left) << label;
    EXPECT_EQ(options.right, testCase.right) << label;
    EXPECT_EQ(!options.usageFault.empty(), testCase.refused) << label << " " << options.usageFault;
  }
}

TEST(LaunchOptions, FlagsOfThisBuildAndIgnoredArguments) {
  LaunchOptions options = readLaunchOptions({"--stdio", "--automation", "-stray", "/1", "/2", "/3", "--left"}, {}, {});
  EXPECT_TRUE(options.stdio);
  EXPECT_TRUE(options.automation);
  EXPECT_EQ(options.ignoredArguments, (std::vector<std::string>{"-stray", "/3", "--left"}));
  // Without actions the one-shot ones fail, except uninstall, which always succeeds.
  EXPECT_EQ(readLaunchOptions({"--install-menu"}, {}, {}).exitCode, 1);
  EXPECT_EQ(readLaunchOptions({"--uninstall-menu"}, {}, {}).exitCode, 0);
}

TEST(LaunchOptions, MergeCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    MergePaths merge;
    std::string page;
    std::vector<std::string> ignored;
  };
  const std::vector<Case> cases = {
      {{"--merge", "b", "l", "r", "--output", "m"}, {"b", "l", "r", "m"}, "merge.html", {}},
      {{"-o", "m", "--merge", "b", "l", "r"}, {"b", "l", "r", "m"}, "merge.html", {}},
      // As git's mergetool writes it: the three paths, then where the result goes.
      {{"b", "l", "r", "-o", "m"}, {"b", "l", "r", "m"}, "merge.html", {}},
      // Without an output the merge still opens; the page says the result cannot be saved.
      {{"--merge", "b", "l", "r"}, {"b", "l", "r", ""}, "merge.html", {}},
      // Too few paths after --merge: not a merge, the paths are the sides.
      {{"--merge", "b", "l"}, {}, "code.html?from=desktop", {"--merge"}},
      // Three bare paths without -o are not taken for a merge, nor two with a stray option.
      {{"b", "l", "r"}, {}, "code.html?from=desktop", {"r"}},
      {{"b", "--x", "r", "-o", "m"}, {"", "", "", "m"}, "code.html?from=desktop", {"--x"}},
      {{"b", "l", "r", "--x", "-o", "m"}, {"", "", "", "m"}, "code.html?from=desktop", {"r", "--x"}},
      // An explicit page wins over the merge page.
      {{"--page", "text.html", "--merge", "b", "l", "r", "-o", "m"}, {"b", "l", "r", "m"}, "text.html", {}},
  };
  for (const auto& testCase : cases) {
    LaunchOptions options = readLaunchOptions(testCase.arguments, {}, {});
    std::string label = testing::PrintToString(testCase.arguments);
    EXPECT_EQ(options.merge.base, testCase.merge.base) << label;
    EXPECT_EQ(options.merge.local, testCase.merge.local) << label;
    EXPECT_EQ(options.merge.remote, testCase.merge.remote) << label;
    EXPECT_EQ(options.merge.output, testCase.merge.output) << label;
    EXPECT_EQ(options.page, testCase.page) << label;
    EXPECT_EQ(options.ignoredArguments, testCase.ignored) << label;
  }
}

TEST(LaunchOptions, PageRouting) {
  TempFolder temp;
  stdfs::create_directories(temp.path() / "folder.db");
  std::string folder = (temp.path() / "folder.db").string();
  struct Case {
    std::string left, right, page;
  };
  const std::vector<Case> cases = {
      {"/x/a.SQLITE", "/x/b.sqlite", "db.html"},
      {"/x/a.db", "/x/b.json", "data.html?from=desktop"},
      {folder, "", "code.html?from=desktop"},
      {"/x/a.json", folder, "code.html?from=desktop"},
      {"", "/x/archive.tar.gz", "code.html?from=desktop"},
      {"", "/x/.gitignore", "code.html?from=desktop"},
      {"", "/x/notes.MD", "text.html?from=desktop"},
      {"", "/x/noextension", "code.html?from=desktop"},
      {"", "/x/trailing.", "code.html?from=desktop"},
      {"", "/x/..", "code.html?from=desktop"},
      {"", "/x.db/file", "code.html?from=desktop"},
      {"", "/x/a.duckdb", "db.html"},
      {"", "/x/a.parquet", "db.html"},
      {"", "/x/a.pq", "db.html"},
      {"", "/x/a.TSV", "db.html"},
      {"", "/x/a.accdb", "db.html?from=desktop"},
      {"", "/x/a.mdb", "db.html?from=desktop"},
      {"", "/x/a.xlsx", "workspace.html?from=desktop"},
      {"", "/x/a.xls", "workspace.html?from=desktop"},
      {"", "/x/a.ndjson", "data.html?from=desktop"},
      {"", "/x/a.yml", "data.html?from=desktop"},
      {"", "/x/a.xml", "data.html?from=desktop"},
      {"", "/x/a.log", "text.html?from=desktop"},
      // A colon is an ordinary name character here.
      {"", "/x/report:2024.json", "data.html?from=desktop"},
      {"/x/only-left.csv", "", "db.html"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(pageForLaunchFiles(testCase.left, testCase.right), testCase.page) << testCase.left << " | " << testCase.right;
  }
}

TEST(LaunchOptions, WebFolderSearchOrder) {
  TempFolder temp;
  stdfs::path executable = temp.path() / "a" / "b" / "c" / "bin";
  stdfs::path current = temp.path() / "cwd";
  auto makeWeb = [](const stdfs::path& folder) {
    stdfs::create_directories(folder);
    std::ofstream(folder / "index.html") << "x";
  };
  stdfs::create_directories(executable);
  stdfs::create_directories(current);
  SearchFolders folders{executable, current};
  // Folders without index.html do not count.
  stdfs::create_directories(executable / "web");
  EXPECT_EQ(findWebFolder(folders), "");

  struct Step {
    stdfs::path add;
    stdfs::path expected;
  };
  // Added from the last candidate to the first, so each step finds a better one.
  const std::vector<Step> steps = {
      {current / "frontend" / "dist", current / "frontend" / "dist"},
      {temp.path() / "a" / "frontend" / "dist", temp.path() / "a" / "frontend" / "dist"},
      {current / "web", current / "web"},
      // Where the package puts the pages, next to libduckdb.so: /usr/lib/zentrel/web.
      {executable.parent_path() / "lib" / "zentrel" / "web", executable / ".." / "lib" / "zentrel" / "web"},
      {executable / "web", executable / "web"},
  };
  for (const auto& step : steps) {
    makeWeb(step.add);
    EXPECT_EQ(findWebFolder(folders), stdfs::weakly_canonical(step.expected).string()) << step.add;
  }
  // The canonical form has no ".." steps left.
  EXPECT_EQ(findWebFolder(folders).find(".."), std::string::npos);
}

TEST(LaunchOptions, PathExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.db", ".db"}, {"/x/a.tar.gz", ".gz"}, {"/x/.bashrc", ""}, {".", ""}, {"..", ""},
      {"/x.y/z", ""},  {"a.", "."},            {"", ""},           {"/x/", ""},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(pathExtension(path), extension) << path;
}

}  // namespace
}  // namespace zt::app
