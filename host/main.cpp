// Entry point of the zentrel executable.
#include <cstring>
#include <iostream>
#include <string>

#include "core/dispatcher.h"
#include "host/stdio_driver.h"

namespace {

constexpr const char* kUsage =
    "Usage: zentrel [options]\n"
    "Compares two files or two folders: SQLite, DuckDB, Parquet, CSV, JSON/NDJSON, text, code.\n"
    "\n"
    "  --left PATH        the left file or folder\n"
    "  --right PATH       the right file or folder\n"
    "  --stdio            answer page messages read from standard input, one JSON text per\n"
    "                     line, writing each reply and progress event as one line\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  zt::app::StdioLaunch launch;
  bool stdio = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (argument == "--version") {
      std::cout << "zentrel " << zt::core::kAppVersion << "\n";
      return 0;
    }
    if (argument == "--stdio") {
      stdio = true;
    } else if ((argument == "--left" || argument == "--right") && i + 1 < argc) {
      (argument == "--left" ? launch.left : launch.right) = argv[++i];
    } else {
      std::cerr << "zentrel: unknown option " << argument << "\n" << kUsage;
      return 1;
    }
  }
  if (stdio) {
    std::ios::sync_with_stdio(false);
    return zt::app::runStdioDriver(std::cin, std::cout, launch);
  }
  std::cerr << "zentrel: the desktop window is not available in this build; use --stdio\n";
  return 1;
}
