// Entry point of the zentrel executable: reads the command line, runs a one-shot
// file-manager action, the stdio driver, or a window session.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "protocol/app_version.h"
#include "host/app_folders.h"
#include "host/diff_command.h"
#include "host/file_manager_verbs.h"
#include "host/launch_options.h"
#include "host/stdio_driver.h"
#include "host/window_library.h"
#include "platform/command_line.h"
#include "platform/process_start.h"
#include "platform/terminal.h"

namespace {

// Printed on standard output for --help and on standard error after a usage fault. The options
// themselves are read in readLaunchOptions, so a change there needs its line here.
constexpr const char* kUsage =
    "Usage: zentrel [options] [LEFT [RIGHT]]\n"
    "       zentrel diff LEFT RIGHT [diff options]   (see zentrel diff --help)\n"
    "Compares two files or two folders: SQLite, DuckDB, Parquet, CSV, JSON/NDJSON, text, code.\n"
    "Two paths are compared at once; one path opens the launcher with it on the left.\n"
    "LEFT and RIGHT are the same as --left and --right (the options win when both are given).\n"
    "\n"
    "  --left PATH          the left file or folder\n"
    "  --right PATH         the right file or folder\n"
    "  --merge BASE LOCAL REMOTE\n"
    "                       merge LOCAL and REMOTE (both changed from BASE) in the merge window;\n"
    "                       also written as BASE LOCAL REMOTE -o MERGED. Exits 0 once a result\n"
    "                       without conflicts was saved, 1 otherwise\n"
    "  --output, -o MERGED  where the merge result is saved\n"
    "  --compare-with PATH  compare PATH (right) with the left selection made in the file manager\n"
    "  --page PAGE          open this page of the web folder first (default: chosen from the files)\n"
    "  --web-dir FOLDER     serve the pages from FOLDER instead of the web folder found beside zentrel\n"
    "  --dev-url URL        open URL (a development server) instead of the served pages\n"
    "  --stdio              answer page messages read from standard input, one JSON text per\n"
    "                       line, writing each reply and progress event as one line\n"
    "  --automation         let WebKitWebDriver control the window (tests)\n"
    "  --install-menu       add \"Select as left to compare\" to the file manager's menu, then exit\n"
    "  --uninstall-menu     remove the file manager entries and the left selection, then exit\n"
    "  --select-left PATH   store PATH as the left selection, then exit\n"
    "  --                   every later argument is a path, even one starting with -\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n";

}  // namespace

// The order of the checks decides which request wins: the diff command, a file-manager action,
// help, version, a usage fault, the stdio driver, and last the window.
int main(int argc, char** argv) {
  // This call and the next come before the arguments are read and before main uses a standard
  // stream.
  zt::platform::prepareProcess();
  zt::platform::useBinaryStandardStreams();
  std::vector<std::string> arguments = zt::platform::commandLineArguments(argc, argv);
  // Only the first argument selects the diff command; a file of that name can still be opened with
  // "zentrel -- diff" or "zentrel ./diff".
  if (!arguments.empty() && arguments[0] == "diff") {
    std::vector<std::string> diffArguments(arguments.begin() + 1, arguments.end());
    // Found at any position, even where it would be another option's value, and nothing is
    // compared then.
    if (std::find(diffArguments.begin(), diffArguments.end(), "--help") != diffArguments.end()) {
      std::cout << zt::app::diffUsage();
      return 0;
    }
    zt::app::DiffTerminal terminal;
    terminal.outputIsTerminal = zt::platform::isTerminal(zt::platform::StandardStream::output);
    terminal.errorIsTerminal = zt::platform::isTerminal(zt::platform::StandardStream::error);
    // A NO_COLOR that is set but empty counts as not set.
    terminal.noColorSet = !zt::platform::environmentValue("NO_COLOR").value_or("").empty();
    return zt::app::runDiffCommand(diffArguments, std::cout, std::cerr, terminal);
  }
  // The file-manager actions run inside this call. After one of them the page and web folder have
  // not been worked out, so exitNow must be tested before any other option is used; "--help
  // --install-menu" therefore installs and prints no help.
  zt::app::LaunchOptions options = zt::app::readLaunchOptions(arguments, zt::app::fileManagerMenuActions(), zt::app::searchFolders());
  if (options.exitNow) return options.exitCode;
  if (options.showHelp) {
    // The diff command's options too, so that the manual page made from this text has them.
    std::cout << kUsage << "\n" << zt::app::diffUsage();
    return 0;
  }
  if (options.showVersion) {
    std::cout << "zentrel " << zt::kAppVersion << "\n";
    return 0;
  }
  // Tested after help and version, so "--help a b c" still prints the help and exits 0, while "a b
  // c" alone ends here with 2 and opens nothing.
  if (!options.usageFault.empty()) {
    std::cerr << "zentrel: " << options.usageFault << "\n\n" << kUsage;
    return 2;
  }
  // Written to standard error, because with --stdio the standard output carries one JSON text per
  // line.
  for (const auto& argument : options.ignoredArguments) std::cerr << "zentrel: ignoring argument " << argument << "\n";

  if (options.stdio) {
    // Lets the C++ streams buffer on their own. Output written through C stdio from here on could
    // appear out of order with std::cout.
    std::ios::sync_with_stdio(false);
    return zt::app::runStdioDriver(std::cin, std::cout, options);
  }
  std::string windowError;
  int exitCode = zt::app::runWindowSession(argc, argv, options, windowError);
  // A message marks a session that failed; returning here skips the clean-up below, whatever the
  // exit code is.
  if (!windowError.empty()) {
    std::cerr << "zentrel: " << windowError << "\n";
    return exitCode;
  }
  // Each selection serves one comparison: a normal window session removes it (a failed
  // start leaves it for the next try).
  if (exitCode == 0) zt::app::cleanUpMenuAtExit();
  // A code other than 0 without a message also keeps the left selection, as when a merge window
  // closes without a conflict-free result saved.
  return exitCode;
}
