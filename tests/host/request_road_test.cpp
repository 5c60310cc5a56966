/*
 * Feeds raw JSON texts to a RequestRoad and checks the replies it posts back: their content, the
 * thread they come from and the state they leave behind. Posted collects those replies, and the
 * run helper builds a road for one list of messages and destroys it before returning, so tests may
 * then read the collected replies without locking. The merge test holds its road open instead,
 * because the exit status has to be asked of a living road, and polls the locked count until the
 * answers are in. Roots, picked files and dropped files are tested as sequences, where each
 * message depends on what the earlier ones changed.
 */
#include "host/request_road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

// Every posted text, parsed, with the thread that posted it.
class Posted {
 public:
  // Called from the receiving thread and from the worker, so the lock covers both pushes: entry n
  // of replies and entry n of threads must describe the same post. A text that is not valid JSON
  // throws here.
  void post(std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    replies.push_back(Json::parse(text));
    threads.push_back(std::this_thread::get_id());
  }
  // Takes the lock because it is asked while the worker may still be posting.
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return replies.size();
  }
  // The replies with this id, after the road has drained.
  std::vector<Json> withId(const Json& id) const {
    // Reads without the lock, so it must not run beside post. The order of posting is kept in the
    // result.
    std::vector<Json> found;
    // A reply without an id counts as null here, so asking for a null id finds those replies too.
    for (const Json& reply : replies)
      if (reply.value("id", Json()) == id) found.push_back(reply);
    return found;
  }
  std::vector<Json> replies;
  std::vector<std::thread::id> threads;
  std::mutex mutex;
};

// Runs the messages through one road and returns what it posted once it has drained.
void run(Posted& posted, const std::vector<std::string>& messages, const LaunchOptions& launch = {},
         WindowActions window = {}) {
  // The callback holds a reference to the caller's Posted, which outlives this local road. Leaving
  // the function destroys the road, and the tests rely on every reply having been posted by then.
  RequestRoad road(launch, [&](std::string text) { posted.post(std::move(text)); }, std::move(window));
  for (const std::string& message : messages) road.receive(message);
}

// A reply's thread tells which way its message took: the test thread itself calls receive, so an
// equal thread id means the answer was given inside that call.
TEST(RequestRoad, HostCommandsAreAnsweredAtOnceOnTheReceivingThreadAndTheRestOnTheWorker) {
  struct Case {
    std::string message;
    bool atOnce;
  };
  // The ids are unique because they are the only link from a reply to its message. The type must
  // match exactly to be a host command: "PickFile" with a capital goes to the worker and is
  // unknown there, and a type given as an array is not unwrapped.
  const std::vector<Case> cases = {
      {R"({"type":"pickFile","id":1})", true},
      {R"({"type":"saveFile","id":2})", true},
      {R"({"type":"getLaunchFiles","id":3})", true},
      {R"({"type":"openExternal","id":4,"url":"https://x"})", true},
      {R"({"type":"openExternal","id":5})", true},  // answered at once, as a parameter fault
      {R"({"type":"setCompareRoots","id":6,"left":"/a","right":"/b"})", true},
      {R"({"type":"writeSavedFile","id":7})", true},
      {R"({"type":"closeWindow","id":12})", true},
      {R"({"type":"getMergeFiles","id":13})", false},  // read in turn on the worker
      {R"({"type":"writeMergeResult","id":14})", true},  // no merge: refused at once
      {R"({"type":"takeDroppedFiles","id":15})", true},
      {R"({"type":"PickFile","id":8})", false},
      {R"({"type":["pickFile"],"id":9})", false},
      {R"({"type":"ping","id":10})", false},
      {R"({"type":"fs.session","id":11})", false},
  };
  Posted posted;
  std::vector<std::string> messages;
  for (const Case& c : cases) messages.push_back(c.message);
  run(posted, messages);
  // Together with the one reply per id below, this rules out both a lost answer and a second one.
  ASSERT_EQ(posted.replies.size(), cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    // Replies given at once may overtake those of the worker, so position says nothing here and
    // the id is looked up instead.
    Json id = Json::parse(cases[index].message)["id"];
    std::vector<Json> replies = posted.withId(id);
    ASSERT_EQ(replies.size(), 1u) << cases[index].message;
    for (std::size_t at = 0; at < posted.replies.size(); ++at) {
      if (posted.replies[at]["id"] != id) continue;
      // Compares two booleans, so a worker command answered on the test thread fails just as a
      // host command answered on the worker does.
      EXPECT_EQ(posted.threads[at] == std::this_thread::get_id(), cases[index].atOnce) << cases[index].message;
    }
  }
  EXPECT_EQ(posted.withId(5)[0]["code"], "INVALID_PARAMS");
  EXPECT_EQ(posted.withId(5)[0]["message"], "openExternal requires string 'url'.");
  EXPECT_EQ(posted.withId(8)[0]["code"], "UNKNOWN_COMMAND");
  EXPECT_EQ(posted.withId(9)[0]["code"], "INVALID_REQUEST");
  EXPECT_EQ(posted.withId(12)[0], (Json{{"type", "windowClosing"}, {"id", 12}, {"ok", true}}));
  EXPECT_EQ(posted.withId(14)[0]["code"], "NO_MERGE");
  // The road was given no window actions, and taking dropped files then yields an empty list, not
  // an error.
  EXPECT_EQ(posted.withId(15)[0], (Json{{"type", "filesDropped"}, {"id", 15}, {"files", Json::array()}}));
}

// The status follows the most recent accepted save: it starts at 1, a save with no conflicts left
// makes it 0, and a later save with one conflict left brings it back to 1.
TEST(RequestRoad, AMergeExitsWithZeroOnlyAfterItsLastSaveHadNoConflictsLeft) {
  TempFolder temp;
  std::ofstream(temp.path() / "base.txt", std::ios::binary) << "a\n";
  LaunchOptions launch;
  const std::string base = (temp.path() / "base.txt").string();
  const std::string output = (temp.path() / "merged.txt").string();
  // The three inputs are the same file and only the output differs, since the content of the merge
  // does not matter here.
  launch.merge = {base, base, base, output};
  // "YQo=" is Base64 for the two bytes of "a\n", the same text the base file holds.
  const std::string resolved = R"({"type":"writeMergeResult","id":2,"dataBase64":"YQo=","conflictsLeft":0})";
  const std::string unresolved = R"({"type":"writeMergeResult","id":3,"dataBase64":"YQo=","conflictsLeft":1})";
  struct Case {
    std::vector<std::string> messages;
    int exitStatus;
  };
  const std::vector<Case> cases = {
      {{}, 1},  // closed without saving
      {{resolved}, 0},
      {{resolved, unresolved}, 1},
      {{unresolved, resolved}, 0},
      {{R"({"type":"writeMergeResult","id":4,"dataBase64":"YQo="})"}, 1},  // refused: no count
  };
  for (const Case& c : cases) {
    Posted posted;
    // No case expects -1, so a status that was never read cannot pass.
    int exitStatus = -1;
    {
      // The road lives in an inner block so that it is gone before the replies are read without a
      // lock below.
      RequestRoad road(launch, [&](std::string text) { posted.post(std::move(text)); }, {});
      road.receive(R"({"type":"getMergeFiles","id":1})");
      for (const std::string& message : c.messages) road.receive(message);
      // The page closes only once its save was answered; so does this test.
      for (int wait = 0; wait < 500 && posted.count() < c.messages.size() + 1; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Asked while the road still exists. The wait before it expects one reply more than the case
      // has messages, for getMergeFiles: two saves mean three replies. It gives up after 500
      // rounds of 10 ms, about five seconds.
      exitStatus = road.exitStatus();
    }
    EXPECT_EQ(exitStatus, c.exitStatus) << testing::PrintToString(c.messages);
    ASSERT_EQ(posted.withId(1).size(), 1u);
    EXPECT_EQ(posted.withId(1)[0]["local"]["dataBase64"], "YQo=");
  }
  Posted none;
  // Declared after the Posted it writes to, so it is destroyed first and its callback never refers
  // to a dead object.
  RequestRoad road(LaunchOptions{}, [&](std::string text) { none.post(std::move(text)); }, {});
  EXPECT_EQ(road.exitStatus(), 0);  // a session that was not a merge
}

// The misleading texts carry "fs." inside a table name or a note, where a search of the raw text
// would find it. All six messages are answered in the order sent, so the replies are checked by
// position.
TEST(RequestRoad, RoutesByTheParsedTypeNotByTheText) {
  TempFolder temp;
  std::ofstream(temp.path() / "a.txt") << "abc";
  LaunchOptions launch;
  // Both sides name the same folder, so the read below finds the file although it names no side.
  launch.left = temp.path().string();
  launch.right = temp.path().string();
  Posted posted;
  run(posted, {
                  R"({"type":"fs.read","id":1,"path":"a.txt"})",
                  // A table name holding "fs. must still reach the database engine.
                  R"({"type":"table.compare","id":2,"left":"x\"fs.y","right":"z"})",
                  R"({"type":"ping","id":3,"note":"\"fs."})",
                  R"(["fs.read"])",
                  R"({"type":"fs.)",
                  R"("ping")",
              },
      launch);
  ASSERT_EQ(posted.replies.size(), 6u);
  EXPECT_EQ(posted.replies[0]["type"], "fsRead");
  // Base64 of the three bytes "abc".
  EXPECT_EQ(posted.replies[0]["dataBase64"], "YWJj");
  // The comparison itself fails, and its own error code is the proof that the message reached the
  // table command.
  EXPECT_EQ(posted.replies[1]["code"], "TABLE_COMPARE_FAILED");
  EXPECT_EQ(posted.replies[2]["type"], "pong");
  EXPECT_EQ(posted.replies[3]["code"], "INVALID_REQUEST");
  EXPECT_EQ(posted.replies[4]["code"], "INVALID_JSON");
  // A bare string is valid JSON but has no id to return, so the reply carries null.
  EXPECT_EQ(posted.replies[5], makeErrorReply(nullptr, "INVALID_REQUEST",
                                              "Request must be an object with a string 'type' field."));
}

// Covers a worker command, a file-system command, a host command and a text that is never closed.
// The last one is broken JSON as well, yet the depth is what gets reported: INVALID_REQUEST, not
// INVALID_JSON.
TEST(RequestRoad, TextsNestedTooDeepAreRefusedOnEveryRoadAndTheRoadGoesOn) {
  // 5000 arrays inside one another, properly closed, so that depth is the only thing wrong with
  // the id.
  const std::string deepId = std::string(5000, '[') + std::string(5000, ']');
  Posted posted;
  run(posted, {
                  R"({"type":"ping","id":)" + deepId + "}",
                  R"({"type":"fs.read","path":"a","id":)" + deepId + "}",
                  R"({"type":"getLaunchFiles","id":)" + deepId + "}",
                  R"({"type":"json.children","parentId":)" + std::string(100000, '{'),
                  R"({"type":"ping","id":"after"})",
              });
  // The fifth reply belongs to the plain ping and shows that the refusals did not stop the road.
  ASSERT_EQ(posted.replies.size(), 5u);
  for (std::size_t index = 0; index < 4; ++index) {
    EXPECT_EQ(posted.replies[index]["code"], "INVALID_REQUEST") << index;
    EXPECT_EQ(posted.replies[index]["id"], nullptr) << index;  // never echoed
  }
  EXPECT_EQ(posted.replies[4]["type"], "pong");
}

TEST(RequestRoad, PickedFoldersBecomeTheRootsInTurnOnTheWorker) {
  TempFolder temp;
  std::filesystem::create_directories(temp.path() / "left");
  std::filesystem::create_directories(temp.path() / "right");
  std::ofstream(temp.path() / "right/new.txt") << "new";
  // One answer for each pickFile message, used up from the front. Sending a third pickFile would
  // call front on an empty deque, which is undefined, so add a choice along with any new message.
  std::deque<std::string> choices = {(temp.path() / "left").string(), (temp.path() / "right").string()};
  WindowActions window;
  window.runDialog = [&](const DialogRequest&) {
    DialogOutcome outcome{DialogStatus::Chosen, choices.front()};
    choices.pop_front();
    return outcome;
  };
  Json roots{{"type", "setCompareRoots"}, {"id", 3}, {"left", (temp.path() / "left").string()},
             {"right", (temp.path() / "right").string()}};
  // The parent folder contains both picked folders but was not itself picked, so having chosen a
  // child does not open its parent.
  Json unpicked = roots;
  unpicked["id"] = 4;
  unpicked["right"] = temp.path().string();
  Posted posted;
  // The order matters: both picks come before the roots that rely on them, and the read comes
  // last. It also follows the refused request, so it shows that a refusal leaves the accepted
  // roots in force.
  run(posted,
      {R"({"type":"pickFile","id":1,"folder":true})", R"({"type":"pickFile","id":2,"folder":true})", roots.dump(),
       unpicked.dump(), R"({"type":"fs.read","id":5,"side":"right","path":"new.txt"})"},
      LaunchOptions{}, window);
  EXPECT_EQ(posted.withId(3)[0]["type"], "compareRootsSet");
  EXPECT_EQ(posted.withId(4)[0]["code"], "ROOTS_REFUSED");
  EXPECT_EQ(posted.withId(5)[0]["dataBase64"], "bmV3");  // read after the roots changed
}

// Files the window saw dropped are taken once, and then count as chosen: they may become
// the roots as picked ones do, while a path the page merely names may not.
TEST(RequestRoad, DroppedFilesAreTakenOnceAndMayBecomeTheRoots) {
  TempFolder temp;
  std::filesystem::create_directories(temp.path() / "left");
  std::ofstream(temp.path() / "right.txt") << "right";
  const std::string left = (temp.path() / "left").string();
  const std::string right = (temp.path() / "right.txt").string();
  std::vector<std::string> dropped = {left, right};
  WindowActions window;
  // Hands over the list and leaves an empty one behind, which is why the second takeDroppedFiles
  // gets no files.
  window.takeDroppedPaths = [&] { return std::exchange(dropped, {}); };
  Json roots{{"type", "setCompareRoots"}, {"id", 3}, {"left", left}, {"right", right}};
  Json named = roots;
  named["id"] = 4;
  named["right"] = temp.path().string();
  Posted posted;
  run(posted, {R"({"type":"takeDroppedFiles","id":1})", R"({"type":"takeDroppedFiles","id":2})", roots.dump(),
               named.dump()},
      LaunchOptions{}, window);
  // Copied, not bound by reference: withId returns a temporary vector that is gone after this
  // statement.
  const Json files = posted.withId(1)[0]["files"];
  ASSERT_EQ(files.size(), 2u) << files.dump();
  // A folder is reported with size 0, while the file below has the 5 bytes of "right".
  EXPECT_EQ(files[0], (Json{{"path", left}, {"name", "left"}, {"size", 0}, {"folder", true}}));
  EXPECT_EQ(files[1], (Json{{"path", right}, {"name", "right.txt"}, {"size", 5}, {"folder", false}}));
  EXPECT_EQ(posted.withId(2)[0]["files"], Json::array());
  EXPECT_EQ(posted.withId(3)[0]["type"], "compareRootsSet");
  EXPECT_EQ(posted.withId(4)[0]["code"], "ROOTS_REFUSED");
}

// A root in force may stay on either side, so a page can swap its sides or replace one
// of them by a dropped file; a path nobody chose never becomes one.
TEST(RequestRoad, TheRootsInForceMayStayOrSwapButNothingUnchosenJoinsThem) {
  TempFolder temp;
  for (const char* folder : {"left", "right", "other", "dropped"}) std::filesystem::create_directories(temp.path() / folder);
  std::ofstream(temp.path() / "left/only-left.txt") << "L";
  const std::string left = (temp.path() / "left").string();
  const std::string right = (temp.path() / "right").string();
  const std::string other = (temp.path() / "other").string();
  const std::string dropped = (temp.path() / "dropped").string();
  LaunchOptions launch;
  launch.left = left;
  launch.right = right;
  WindowActions window;
  window.takeDroppedPaths = [&] { return std::vector<std::string>{dropped}; };
  // Builds the message text for one change of roots, so the sequence below reads as id, left,
  // right.
  auto roots = [](int id, const std::string& newLeft, const std::string& newRight) {
    return Json{{"type", "setCompareRoots"}, {"id", id}, {"left", newLeft}, {"right", newRight}}.dump();
  };
  Posted posted;
  // Each step starts from the roots the last accepted one left. 1 swaps to (right, left) and 3
  // swaps back; 4 and 5 fail on "other" and change nothing; 6 sets (left, left), so 7 can no
  // longer name "right"; 8 makes "dropped" a chosen path, 9 uses it, and 10 fails on "other"
  // again.
  run(posted,
      {roots(1, right, left), R"({"type":"fs.read","id":2,"side":"right","path":"only-left.txt"})",
       roots(3, left, right),  // swapped back
       roots(4, left, other), roots(5, other, left), roots(6, left, left), roots(7, left, right),
       R"({"type":"takeDroppedFiles","id":8})", roots(9, left, dropped), roots(10, dropped, other)},
      launch, window);
  EXPECT_EQ(posted.withId(1)[0]["type"], "compareRootsSet");
  // Base64 of "L". The file exists in the left folder alone, so reading it from the right side
  // proves the swap took effect.
  EXPECT_EQ(posted.withId(2)[0]["dataBase64"], "TA==");  // the left folder now on the right
  for (int id : {3, 6, 9}) EXPECT_EQ(posted.withId(id)[0]["type"], "compareRootsSet") << id;
  // "other" was never chosen, and "right" stopped being a root with 6.
  for (int id : {4, 5, 7, 10}) EXPECT_EQ(posted.withId(id)[0]["code"], "ROOTS_REFUSED") << id;
}

}  // namespace
}  // namespace zt::app
