// The program's command-line arguments as UTF-8 text, whatever the system hands main():
// Linux passes bytes, which are kept as they are; Windows passes the ANSI code page to
// main(), so the UTF-16 command line is split and converted instead. Main thread.
#pragma once

#include <string>
#include <vector>

namespace zt::platform {

// The arguments after the program name.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Makes standard input and output carry bytes unchanged (Windows would turn "\n" into
// "\r\n"), so every line of the stdio driver is the same on every platform.
void useBinaryStandardStreams();

}  // namespace zt::platform
