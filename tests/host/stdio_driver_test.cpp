/*
 * Drives the line-based mode, in which each input line that is not blank is a request and each
 * output line a JSON reply. Most tests call runStdioDriver on string streams through the run
 * helper; one starts the built executable in a shell to check its real output byte for byte. With
 * no window behind it, the driver must still answer the host commands.
 */
#include "host/stdio_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "protocol/protocol.h"

namespace zt::app {
namespace {

LaunchOptions launchWith(const std::string& left, const std::string& right) {
  LaunchOptions launch;
  launch.left = left;
  launch.right = right;
  return launch;
}

// Checks the exit status as well, and parses every output line, so stray text among the replies
// makes the test fail with an exception.
std::vector<Json> run(const std::string& input, const LaunchOptions& launch = {}) {
  std::istringstream in(input);
  std::ostringstream out;
  EXPECT_EQ(runStdioDriver(in, out, launch), 0);
  std::vector<Json> replies;
  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line)) replies.push_back(Json::parse(line));
  return replies;
}

TEST(StdioDriver, ExecutablePrintsTheExactPong) {
  // ZT_EXECUTABLE has to be a string literal, since it is joined to its neighbours at compile
  // time. The raw string leaves "\n" for printf to turn into a line end.
  FILE* pipe = popen(R"(printf '{"type":"ping","id":7}\n' | )" ZT_EXECUTABLE " --stdio", "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512] = {};
  std::string output;
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  // Compared as text, so the order of the keys and the closing line end count too.
  EXPECT_EQ(output, "{\"engine\":\"cpp-native\",\"id\":7,\"type\":\"pong\",\"version\":\"0.1.0\"}\n");
}

TEST(StdioDriver, AnswersEveryLineInOrderAndSkipsBlankLines) {
  // Six lines, two of them blank, give four replies. The first ends in CR LF, and the last has no
  // line end but is answered all the same.
  auto replies = run("{\"type\":\"ping\",\"id\":1}\r\n\n   \nnot json\n{\"type\":\"getAppInfo\",\"id\":2}\n\"ping\"");
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0]["type"], "pong");
  EXPECT_EQ(replies[1]["code"], "INVALID_JSON");
  EXPECT_EQ(replies[2]["type"], "appInfo");
  EXPECT_EQ(replies[3]["code"], "INVALID_REQUEST");
}

TEST(StdioDriver, HostCommandsWithoutAWindow) {
  auto replies = run(
      "{\"type\":\"getLaunchFiles\",\"id\":1}\n"
      "{\"type\":\"getLaunchFiles\",\"id\":2}\n"
      "{\"type\":\"pickFile\",\"id\":3}\n"
      "{\"type\":\"saveFile\",\"id\":4}\n"
      "{\"type\":\"openExternal\",\"id\":5,\"url\":\"https://example.org\"}\n"
      "{\"type\":\"openExternal\",\"id\":6}\n"
      "{\"type\":\"setCompareRoots\",\"id\":7,\"left\":\"/\",\"right\":\"/tmp\"}\n"
      "{\"type\":\"writeSavedFile\",\"id\":8,\"path\":\"/tmp/zt_never_written\",\"dataBase64\":\"eA==\"}\n",
      launchWith("/nonexistent/left.db", ""));
  ASSERT_EQ(replies.size(), 8u);
  // Host commands are answered at once, so the worker's reply may come later: match by id.
  std::map<int, Json> byId;
  // A repeated id would overwrite its entry here, so the count of eight above and the eight ids
  // checked below belong together.
  for (const auto& reply : replies) byId[reply["id"].get<int>()] = reply;
  // A launch path that does not exist is still reported, with size 0, and an empty one becomes
  // null.
  EXPECT_EQ(byId[1]["left"], (Json{{"path", "/nonexistent/left.db"}, {"name", "left.db"}, {"size", 0}}));
  EXPECT_EQ(byId[1]["right"], nullptr);
  // The launch files are handed out once: the second request gets null for the same side.
  EXPECT_EQ(byId[2]["left"], nullptr);
  EXPECT_EQ(byId[3]["code"], "DIALOG_FAILED");
  EXPECT_EQ(byId[4]["code"], "DIALOG_FAILED");
  EXPECT_EQ(byId[5], (Json{{"type", "externalOpened"}, {"id", 5}, {"ok", true}}));
  EXPECT_EQ(byId[6]["code"], "INVALID_PARAMS");
  // No dialog chose these paths, so they cannot become the file-system roots.
  EXPECT_EQ(byId[7]["code"], "ROOTS_REFUSED");
  EXPECT_EQ(byId[8]["code"], "PATH_REFUSED");
  // Looks at the disk as well, so a refusal that had written the file anyway would be noticed.
  EXPECT_FALSE(std::filesystem::exists("/tmp/zt_never_written"));
}

}  // namespace
}  // namespace zt::app
