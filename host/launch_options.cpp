#include "host/launch_options.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/application_folder.h"
#include "text/ascii_case.h"

namespace zt::app {

namespace {

namespace stdfs = std::filesystem;

struct PageRoute {
  std::vector<std::string_view> extensions;
  std::string_view page;
};

// Looked up in order; anything else goes to the code page.
const std::vector<PageRoute>& pageRoutes() {
  static const std::vector<PageRoute> routes = {
      {{".db", ".sqlite", ".sqlite3", ".db3", ".duckdb", ".ddb", ".parquet", ".pq", ".csv", ".tsv"}, "db.html"},
      {{".mdb", ".accdb"}, "db.html?from=desktop"},
      {{".xlsx", ".xls"}, "workspace.html?from=desktop"},
      {{".json", ".jsonc", ".ndjson", ".jsonl", ".xml", ".yaml", ".yml"}, "data.html?from=desktop"},
      {{".txt", ".log", ".md"}, "text.html?from=desktop"},
  };
  return routes;
}

constexpr std::string_view kCodePage = "code.html?from=desktop";

bool isDirectory(const std::string& path) {
  std::error_code error;
  return stdfs::is_directory(stdfs::path(path), error);
}

bool hasIndexPage(const stdfs::path& folder) {
  std::error_code error;
  return stdfs::exists(folder / "index.html", error);
}

}  // namespace

std::string pathExtension(const std::string& path) {
  // A colon is an ordinary file-name character on this system, so it does not end the name.
  std::string_view name = path;
  if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
  if (name == "." || name == "..") return {};
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot));
}

std::string pageForLaunchFiles(const std::string& left, const std::string& right) {
  const std::string& path = right.empty() ? left : right;
  if (isDirectory(path)) return std::string(kCodePage);
  std::string extension = text::lowerAscii(pathExtension(path));
  for (const auto& route : pageRoutes()) {
    if (std::find(route.extensions.begin(), route.extensions.end(), extension) != route.extensions.end()) {
      return std::string(route.page);
    }
  }
  return std::string(kCodePage);
}

std::string findWebFolder(const SearchFolders& folders) {
  const std::array<stdfs::path, 5> candidates = {
      folders.executableFolder / "web",
      platform::installedFilesFolder(folders.executableFolder) / "web",
      folders.currentFolder / "web",
      folders.executableFolder / ".." / ".." / ".." / "frontend" / "dist",
      folders.currentFolder / "frontend" / "dist",
  };
  for (const auto& candidate : candidates) {
    if (!hasIndexPage(candidate)) continue;
    std::error_code error;
    stdfs::path canonical = stdfs::weakly_canonical(candidate, error);
    if (error || canonical.empty()) return candidate.string();
    return canonical.string();
  }
  return {};
}

LaunchOptions readLaunchOptions(const std::vector<std::string>& arguments, const MenuActions& actions,
                                const SearchFolders& folders) {
  LaunchOptions options;
  bool pageGiven = false;
  bool sideOptionGiven = false;  // --left, --right or --compare-with
  bool leftByOption = false;
  bool rightByOption = false;
  int barePaths = 0;
  bool onlyPathsFollow = false;  // after "--"
  // The file manager and git start us with the files as bare paths: the first is the left
  // side, the second the right one; a side named by an option keeps it, wherever it stands.
  auto takeBarePath = [&](const std::string& path) {
    if (barePaths == 0) {
      if (!leftByOption) options.left = path;
    } else if (barePaths == 1) {
      if (!rightByOption) options.right = path;
    } else {
      options.ignoredArguments.push_back(path);
    }
    ++barePaths;
  };
  auto runAction = [&](bool succeeded) {
    options.exitNow = true;
    options.exitCode = succeeded ? 0 : 1;
  };

  for (std::size_t index = 0; index < arguments.size() && !options.exitNow; ++index) {
    const std::string& argument = arguments[index];
    bool hasValue = index + 1 < arguments.size();
    auto takeValue = [&]() -> const std::string& { return arguments[++index]; };

    if (onlyPathsFollow || (!argument.empty() && argument[0] != '-')) {
      takeBarePath(argument);
    } else if (argument == "--") {
      onlyPathsFollow = true;
    } else if (argument == "--install-menu") {
      runAction(actions.install && actions.install());
    } else if (argument == "--uninstall-menu") {
      if (actions.uninstall) actions.uninstall();
      runAction(true);
    } else if (argument == "--select-left" && hasValue) {
      const std::string& path = takeValue();
      runAction(actions.selectLeft && actions.selectLeft(path));
    } else if (argument == "--compare-with" && hasValue) {
      options.right = takeValue();
      options.left = actions.readLeftSelection ? actions.readLeftSelection() : std::string();
      sideOptionGiven = leftByOption = rightByOption = true;
    } else if (argument == "--merge" && index + 3 < arguments.size()) {
      options.merge.base = takeValue();
      options.merge.local = takeValue();
      options.merge.remote = takeValue();
    } else if ((argument == "--output" || argument == "-o") && hasValue) {
      options.merge.output = takeValue();
    } else if (argument == "--left" && hasValue) {
      options.left = takeValue();
      sideOptionGiven = leftByOption = true;
    } else if (argument == "--right" && hasValue) {
      options.right = takeValue();
      sideOptionGiven = rightByOption = true;
    } else if (argument == "--dev-url" && hasValue) {
      options.devUrl = takeValue();
    } else if (argument == "--web-dir" && hasValue) {
      options.webDir = takeValue();
    } else if (argument == "--page" && hasValue) {
      options.page = takeValue();
      pageGiven = true;
    } else if (argument == "--stdio") {
      options.stdio = true;
    } else if (argument == "--automation") {
      options.automation = true;
    } else if (argument == "--help" || argument == "-h") {
      options.showHelp = true;
    } else if (argument == "--version") {
      options.showVersion = true;
    } else {
      options.ignoredArguments.push_back(argument);
    }
  }
  if (options.exitNow) return options;

  // "zentrel BASE LOCAL REMOTE -o MERGED", as version control starts merge tools: the first
  // two bare paths were taken as the sides and the third is the one ignored argument.
  if (!options.merge.active() && !options.merge.output.empty() && barePaths == 3 && !sideOptionGiven &&
      options.ignoredArguments.size() == 1) {
    options.merge.base = std::exchange(options.left, {});
    options.merge.local = std::exchange(options.right, {});
    options.merge.remote = options.ignoredArguments[0];
    options.ignoredArguments.clear();
  }
  // Any other third path has no side to go to; the window is not opened on a guess.
  if (barePaths > 2 && !options.merge.active()) {
    options.usageFault = "give one or two paths (left, then right), or BASE LOCAL REMOTE -o MERGED to merge; not " +
                         std::to_string(barePaths) + " paths";
  }
  if (!pageGiven && options.merge.active()) {
    options.page = "merge.html";
    pageGiven = true;
  }
  // One file opened on its own goes to the launcher, its side filled, for the user to
  // choose the other; the first page is routed only when there is something to compare.
  bool oneBarePathOnly = barePaths == 1 && !sideOptionGiven;
  if (!pageGiven && !oneBarePathOnly && (!options.left.empty() || !options.right.empty())) {
    options.page = pageForLaunchFiles(options.left, options.right);
  }
  // A given folder is used as given, even a missing one; only an empty one is searched.
  if (options.webDir.empty()) options.webDir = findWebFolder(folders);
  return options;
}

}  // namespace zt::app
