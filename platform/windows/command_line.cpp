/*
 * Reads the arguments from the system's wide command line as UTF-8, without the program name, and
 * puts the standard streams in binary mode.
 */
#include "platform/command_line.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/windows/wide_text.h"

namespace zt::platform {

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int index = 1; index < count; ++index) arguments.push_back(toUtf8(wide[index]));
  LocalFree(wide);
  return arguments;
}

// Text mode would write "\n" as "\r\n" and end input at Ctrl+Z.
void useBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace zt::platform
