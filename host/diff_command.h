// `zentrel diff LEFT RIGHT`: compares two files or folders without a window, through the
// same request road as the stdio driver, prints the differences (text for a person, or one
// JSON document for scripts) and answers as diff and cmp do: 0 equal, 1 different,
// 2 trouble (the reason on the error stream).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zt::app {

struct DiffTerminal {
  bool outputIsTerminal = false;  // colour under --color auto
  bool errorIsTerminal = false;   // progress lines
  bool noColorSet = false;        // NO_COLOR is in the environment
};

// `arguments` are those after "diff". Returns the exit status.
int runDiffCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const DiffTerminal& terminal);

// The usage text of the diff command (also part of --help).
const char* diffUsage();

}  // namespace zt::app
