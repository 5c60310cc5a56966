// Answers one fs.* request text through the dispatcher and the bridge several times and prints the best wall
// time in seconds, then the reply's first bytes, so the run script can set it against a
// peer tool measured on the same files.
//   fs_bridge_bench LEFT_ROOT RIGHT_ROOT REPEATS REQUEST_JSON
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dispatcher.h"
#include "fs_bridge/fs_bridge.h"

int main(int argumentCount, char** arguments) {
  if (argumentCount != 5) {
    std::fprintf(stderr, "usage: %s LEFT_ROOT RIGHT_ROOT REPEATS REQUEST_JSON\n", arguments[0]);
    return 2;
  }
  zt::fs::FsBridge bridge(arguments[1], arguments[2]);
  zt::core::Dispatcher dispatcher(&bridge);
  int repeats = std::max(1, std::atoi(arguments[3]));
  std::string request = arguments[4];
  double best = 1e300;
  std::string reply;
  for (int round = 0; round < repeats; ++round) {
    auto start = std::chrono::steady_clock::now();
    reply = dispatcher.handleRequest(request, {});
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  std::printf("%.6f %zu %s\n", best, reply.size(), reply.substr(0, 100).c_str());
  return 0;
}
