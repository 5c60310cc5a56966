// The executable's own answers to its command line, run as a person would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
  int status;
  std::string output;
};

// `environment` holds extra NAME=VALUE words for env.
ProgramRun runExecutable(const std::string& arguments, const std::string& environment = "") {
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " " + ZT_EXECUTABLE + " " + arguments + " 2>&1 </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string output;
  char buffer[512];
  while (size_t count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Executable, CommandLineAnswers) {
  struct Case {
    std::string arguments;
    int status;
    std::string expectedText;
  };
  const std::vector<Case> cases = {
      {"--help", 0, "Usage: zentrel [options]"},
      {"--version", 0, "zentrel 0.1.0"},
      // Without a display the window cannot open: said plainly, exit code 1, no crash.
      {"--left /tmp/a.db", 1, ZT_WINDOW_BUILT ? "cannot open a display" : "not available in this build"},
      {"--stdio --bogus", 0, "ignoring argument --bogus"},
  };
  for (const auto& testCase : cases) {
    ProgramRun run = runExecutable(testCase.arguments);
    EXPECT_EQ(run.status, testCase.status) << testCase.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(testCase.expectedText), std::string::npos) << testCase.arguments << ": " << run.output;
  }
}

// Starting WebKit and GTK costs a terminal command a good part of its time, so only a
// window maps them; the loader's own trace shows what was mapped.
TEST(Executable, MapsTheWindowLibrariesOnlyForAWindow) {
  struct Case {
    std::string arguments;
    bool window;
  };
  const std::vector<Case> cases = {
      {"--version", false},
      {"--stdio", false},
      {"diff /nonexistent/left.json /nonexistent/right.json", false},
      {"--left /tmp/a.db", ZT_WINDOW_BUILT != 0},
  };
  for (const auto& testCase : cases) {
    std::string output = runExecutable(testCase.arguments, "LD_DEBUG=files").output;
    EXPECT_EQ(output.find("libzentrel-window.so") != std::string::npos, testCase.window) << testCase.arguments;
    EXPECT_EQ(output.find("libwebkit2gtk") != std::string::npos, testCase.window) << testCase.arguments;
  }
}

}  // namespace
