// Whether standard output and error are terminals, for each kind of place they can go,
// and the environment values as set, empty or missing.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace zt::platform {
namespace {

// Points the standard descriptor `target` at `replacement` (taking it over; -1 closes
// `target`) for the scope, then back.
class RedirectedStream {
 public:
  RedirectedStream(int target, int replacement) : target(target), saved(dup(target)) {
    if (replacement >= 0) {
      dup2(replacement, target);
      close(replacement);
    } else {
      close(target);
    }
  }
  ~RedirectedStream() {
    dup2(saved, target);
    close(saved);
  }

 private:
  int target;
  int saved;
};

int openTerminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  int follower = open(ptsname(master), O_RDWR | O_NOCTTY);
  // The master stays open for the test's life, so the follower remains a live terminal.
  return follower;
}

int openPipeEnd() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  return ends[1];
}

TEST(Terminal, TellsTerminalsFromOtherPlaces) {
  struct Case {
    const char* place;
    std::function<int()> open;  // -1: the stream is closed
    bool terminal;
  };
  const std::vector<Case> cases = {
      {"a pseudo terminal", openTerminal, true},
      {"/dev/null", [] { return open("/dev/null", O_WRONLY); }, false},
      {"a pipe", openPipeEnd, false},
      {"a closed stream", [] { return -1; }, false},
  };
  for (const Case& testCase : cases) {
    for (auto [stream, descriptor] : {std::pair{StandardStream::output, STDOUT_FILENO}, std::pair{StandardStream::error, STDERR_FILENO}}) {
      int replacement = testCase.open();
      if (testCase.terminal) {
        ASSERT_GE(replacement, 0) << "no pseudo terminal here";
      }
      bool seen;
      {
        RedirectedStream redirected(descriptor, replacement);
        seen = isTerminal(stream);
      }
      EXPECT_EQ(seen, testCase.terminal) << testCase.place << " on descriptor " << descriptor;
    }
  }
}

TEST(Terminal, EnvironmentValuesKeepEmptyApartFromMissing) {
  setenv("ZT_TERMINAL_TEST_SET", "1", 1);
  setenv("ZT_TERMINAL_TEST_EMPTY", "", 1);
  unsetenv("ZT_TERMINAL_TEST_MISSING");
  EXPECT_EQ(environmentValue("ZT_TERMINAL_TEST_SET"), std::optional<std::string>("1"));
  EXPECT_EQ(environmentValue("ZT_TERMINAL_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(environmentValue("ZT_TERMINAL_TEST_MISSING"), std::nullopt);
}

}  // namespace
}  // namespace zt::platform
