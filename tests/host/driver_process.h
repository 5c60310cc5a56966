// Runs the zentrel executable in --stdio mode as a child process over request lines, with
// an optional file-size limit and a time bound, and collects its reply lines parsed. Lets
// tests see what the page would: a killed or hung process, not just a wrong reply.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/protocol.h"

namespace zt::app::testing {

struct DriverLimits {
  rlim_t fileSizeBytes = RLIM_INFINITY;
  std::chrono::seconds timeout{60};
  std::optional<std::chrono::milliseconds> killAfter;  // SIGKILL at this moment, as a crash would
  std::filesystem::path temporaryFolder;               // TMPDIR of the process when set
};

struct DriverRun {
  bool timedOut = false;
  int exitCode = -1;    // when the process exited
  int killedBy = 0;     // the signal that ended it, 0 when it exited
  std::vector<Json> replies;  // lines that are not JSON are kept as strings
};

inline DriverRun runDriver(const std::filesystem::path& folder, const std::vector<std::string>& requests,
                           const DriverLimits& limits = {}) {
  const std::filesystem::path input = folder / "requests.txt";
  const std::filesystem::path output = folder / "replies.txt";
  {
    std::ofstream requestFile(input, std::ios::binary);
    for (const std::string& request : requests) requestFile << request << "\n";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    int in = ::open(input.c_str(), O_RDONLY);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || null < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(null, 2);
    // The limit and the signal's default action as an unprepared process would have them,
    // whatever the test runner inherited.
    ::signal(SIGXFSZ, SIG_DFL);
    if (!limits.temporaryFolder.empty()) ::setenv("TMPDIR", limits.temporaryFolder.c_str(), 1);
    if (limits.fileSizeBytes != RLIM_INFINITY) {
      rlimit limit{limits.fileSizeBytes, limits.fileSizeBytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execl(ZT_EXECUTABLE, "zentrel", "--stdio", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  DriverRun run;
  int status = 0;
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + limits.timeout;
  for (;;) {
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (limits.killAfter && std::chrono::steady_clock::now() >= started + *limits.killAfter) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !run.timedOut) run.killedBy = WTERMSIG(status);
  std::ifstream replyFile(output, std::ios::binary);
  for (std::string line; std::getline(replyFile, line);) {
    Json reply = Json::parse(line, nullptr, false);
    run.replies.push_back(reply.is_discarded() ? Json(line) : reply);
  }
  return run;
}

// The reply whose "id" is `id`, or an empty object.
inline Json replyWithId(const DriverRun& run, const Json& id) {
  for (const Json& reply : run.replies)
    if (reply.is_object() && reply.value("id", Json()) == id) return reply;
  return Json::object();
}

}  // namespace zt::app::testing
