// What one start of the program is asked to do, read from its command line: the one-shot
// file-manager actions (run while reading), or the web folder, first page and the two
// launch paths of the window. Read once on the main thread at start-up; never fails
// (unknown arguments are ignored and listed).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zt::app {

// The one-shot file-manager actions and the stored left selection, supplied by the caller
// so reading stays testable. An empty action counts as a failed one.
struct MenuActions {
  std::function<bool()> install;
  std::function<bool()> uninstall;
  std::function<bool(const std::string& path)> selectLeft;
  std::function<std::string()> readLeftSelection;
};

// The files of a three-way merge ("--merge BASE LOCAL REMOTE --output MERGED", or the
// three paths and "-o MERGED"); empty when the program was not started for one.
struct MergePaths {
  std::string base;
  std::string local;
  std::string remote;
  std::string output;
  bool active() const { return !base.empty() || !local.empty() || !remote.empty(); }
};

struct LaunchOptions {
  bool exitNow = false;  // a file-manager action ran; end with exitCode
  int exitCode = 0;
  std::string webDir;    // served folder; empty when none was found
  std::string devUrl;    // when set, the window opens this address instead of webDir
  std::string page;      // page and query relative to webDir; empty means "index.html"
  std::string left;
  std::string right;
  MergePaths merge;      // when active, the first page is the merge page

  // Options of this build beyond the window's own.
  bool stdio = false;       // answer page messages on standard input and output
  bool automation = false;  // let WebKitWebDriver control the window
  bool showHelp = false;
  bool showVersion = false;
  std::vector<std::string> ignoredArguments;
  std::string usageFault;  // set when the command line cannot be followed (a third path)
};

// Where the web folder search looks, made explicit for tests.
struct SearchFolders {
  std::filesystem::path executableFolder;
  std::filesystem::path currentFolder;
};

// Reads the arguments after the program name, left to right; a later option overwrites
// an earlier one, an option missing its value is ignored, and "--install-menu",
// "--uninstall-menu" and "--select-left PATH" act at once and end the reading. Bare paths
// (any argument not starting with "-", and every one after "--") set left, then right,
// unless an option names that side; a third one sets `usageFault`.
// Then routes the page from the launch paths (unless "--page" was given, or the only path
// is one bare path, which opens the launcher) and searches the web folder (unless
// "--web-dir" was given).
LaunchOptions readLaunchOptions(const std::vector<std::string>& arguments, const MenuActions& actions,
                                const SearchFolders& folders);

// The first page for the launch paths: the right path decides when it is set; a folder
// goes to the code page, a file by the lower-cased extension of its last component.
std::string pageForLaunchFiles(const std::string& left, const std::string& right);

// The extension as the file system sees it: from the last dot of the last component;
// none for ".", "..", a name whose only dot leads it, or a name without a dot. A colon
// ends the name (what follows it names a stream).
std::string pathExtension(const std::string& path);

// The first candidate folder holding "index.html" (canonical when possible), or empty:
// beside the executable, in its installed files folder, then the development places.
std::string findWebFolder(const SearchFolders& folders);

}  // namespace zt::app
