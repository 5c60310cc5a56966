// A local process swapping a folder inside a root for a link to a folder outside it, once
// between the check and the use, and then as fast as it can while the bridge works: no
// read, listing, write or trash move may ever reach outside. The stress case is bounded by
// ZT_RACE_ROUNDS rounds and ZT_RACE_SECONDS seconds (small by default; bench/fs_bridge/race
// runs it long) and prints its figures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <variant>

#include "fs_bridge/base64.h"
#include "fs_bridge/fs_commands.h"
#include "platform/file_descriptor.h"
#include "platform/root_folder.h"
#include "tests/fs_bridge/bridge_test_support.h"

namespace zt::fs {
namespace {

using zt::testing::readText;
using zt::testing::writeText;

const std::string kSecret = "outside secret";

class RootEscape : public ::testing::TestWithParam<bool>, public BridgeFixture {
 protected:
  void SetUp() override {
    platform::forceComponentWalk(GetParam());
    writeText(left / "swap/file.txt", "inside");
    writeText(left / "swap/victim.txt", "inside victim");
    writeText(outside / "file.txt", kSecret);
    writeText(outside / "victim.txt", kSecret);
    writeText(outside / "outside-only.txt", kSecret);
    std::filesystem::create_directory_symlink(outside, left / "swap-link");
  }
  void TearDown() override { platform::forceComponentWalk(false); }

  // Exchanges the folder and the link in one step, so one of them is always at each name.
  void exchange() const { ::renameat2(AT_FDCWD, (left / "swap").c_str(), AT_FDCWD, (left / "swap-link").c_str(), RENAME_EXCHANGE); }

  std::filesystem::path outside = scratch / "outside";
};

// Outside is as it was: same names, same bytes.
void expectOutsideUntouched(const std::filesystem::path& outside) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(outside)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "outside-only.txt", "victim.txt"}));
  for (const std::string& name : names) EXPECT_EQ(readText(outside / name), kSecret) << name;
}

TEST_P(RootEscape, AFolderSwappedAfterTheCheckGetsAnErrorNotTheOutside) {
  struct Case {
    std::string type;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"fs.read", "swap/file.txt"}, {"fs.list", "swap"},         {"fs.stat", "swap/outside-only.txt"},
      {"fs.write", "swap/new.txt"}, {"fs.delete", "swap/victim.txt"}, {"fs.mkdir", "swap/made"},
      {"fs.compare", "swap/file.txt"},
  };
  for (const Case& c : cases) {
    std::optional<AuthorizedPath> path = bridge.resolvePath("left", c.path,
        c.type == "fs.delete" ? platform::LinkMode::NoFollow : platform::LinkMode::Follow);
    ASSERT_TRUE(path) << c.path;
    exchange();  // the swap lands between the check and the use
    Json result;
    if (c.type == "fs.read") {
      std::variant<std::string, Json> read = readFile(1, *path);
      result = std::holds_alternative<Json>(read) ? std::get<Json>(read) : Json::parse(std::get<std::string>(read));
    }
    if (c.type == "fs.list") result = listFolder(*path);
    if (c.type == "fs.stat") result = statEntry(*path);
    if (c.type == "fs.write") result = writeFile(*path, "cHduZWQ=");
    if (c.type == "fs.delete") result = deleteEntry(*path);
    if (c.type == "fs.mkdir") result = makeFolder(*path);
    if (c.type == "fs.compare") result = compareSides(*path, *path);
    exchange();
    // A listing of the swapped folder finds nothing; every other command fails.
    if (c.type == "fs.list") {
      EXPECT_EQ(result, (Json{{"entries", Json::array()}}));
    } else {
      EXPECT_TRUE(result.contains("error")) << c.type << " " << result.dump();
    }
  }
  expectOutsideUntouched(outside);
  EXPECT_FALSE(std::filesystem::exists(trash / "files"));
}

int environmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

TEST_P(RootEscape, ARacingSwapNeverLetsARequestOut) {
  const int rounds = environmentNumber("ZT_RACE_ROUNDS", 300);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(environmentNumber("ZT_RACE_SECONDS", 20));
  int insideFolder = ::open((left / "swap").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(insideFolder, 0);
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread racer([&] {
    while (!stop) {
      exchange();
      ++swaps;
    }
  });
  const std::string secretBase64 = encodeBase64(kSecret);
  int done = 0;
  int refused = 0;
  int escapes = 0;
  for (; done < rounds && std::chrono::steady_clock::now() < deadline; ++done) {
    Json read = ask(bridge, {{"type", "fs.read"}, {"path", "swap/file.txt"}});
    if (read.value("dataBase64", "") == secretBase64) ++escapes;
    Json list = ask(bridge, {{"type", "fs.list"}, {"path", "swap"}});
    for (const Json& entry : list.value("entries", Json::array()))
      if (entry["name"] == "outside-only.txt") ++escapes;
    Json stat = ask(bridge, {{"type", "fs.stat"}, {"path", "swap/outside-only.txt"}});
    if (stat["type"] == "fsStat") ++escapes;
    Json write = ask(bridge, {{"type", "fs.write"}, {"path", "swap/new.txt"}, {"dataBase64", "cHduZWQ="}});
    Json trashed = ask(bridge, {{"type", "fs.delete"}, {"path", "swap/victim.txt"}});
    refused += (read["type"] == "error") + (write["type"] == "error") + (trashed["type"] == "error");
    // The victim inside comes back for the next round, through the folder itself, whatever
    // its name is now.
    int victim = ::openat(insideFolder, "victim.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (victim >= 0) {
      platform::writeAll(victim, "inside victim");
      ::close(victim);
    }
  }
  ::close(insideFolder);
  stop = true;
  racer.join();
  std::printf("race (%s): %d rounds, %ld swaps, %d requests refused, %d escapes\n", GetParam() ? "walk" : "kernel", done,
              swaps.load(), refused, escapes);
  EXPECT_EQ(escapes, 0);
  expectOutsideUntouched(outside);
  // Only files from inside reached the trash.
  if (std::filesystem::exists(trash / "files")) {
    for (const auto& entry : std::filesystem::directory_iterator(trash / "files"))
      EXPECT_EQ(readText(entry.path()), "inside victim") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Resolution, RootEscape, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

}  // namespace
}  // namespace zt::fs
