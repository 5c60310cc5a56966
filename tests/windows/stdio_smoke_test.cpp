// zentrel.exe as the pages and Explorer use it, started as its own process: the request
// road through the stdio driver (ping, SQLite, JSON, Parquet through duckdb.dll, the file
// bridge) and the Explorer verbs in the registry. Replies are compared as parsed JSON.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/menu_verbs.h"
#include "platform/application_folder.h"
#include "protocol/protocol.h"
#include "tests/columnar_diff/columnar_fixture.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt {
namespace {

// Looks in the bin folder beside the one applicationFolder() names: C:\\out\\tests would lead to
// C:\\out\\bin\\zentrel.exe.
std::filesystem::path executable() { return platform::applicationFolder().parent_path() / "bin" / "zentrel.exe"; }

// Adds the quotes and escapes nothing, so the argument must hold no quote and must not end in a
// backslash, which would escape the closing quote.
std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

struct Finished {
  // Starts as a failure, so a run that never started cannot pass a check for exit code 0.
  DWORD exitCode = 1;
  std::string output;
};

// Runs `program` (zentrel.exe by default) with `arguments` (each quoted), `input` on its
// standard input, in `workingFolder` (this one when empty), and waits for it; the output is
// everything it wrote to standard output.
Finished runProgram(const std::vector<std::wstring>& arguments, const std::string& input = "",
                    const std::filesystem::path& program = executable(),
                    const std::filesystem::path& workingFolder = {}) {
  Finished finished;
  // TRUE makes the pipe handles inheritable, which the child needs to use its ends as standard
  // input and output.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
  if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0) || !CreatePipe(&outputRead, &outputWrite, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe failed";
    return finished;
  }
  // This side's ends are kept from the child. With a copy of the write end of its own input, the
  // child would never see that input end.
  SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  std::wstring commandLine = quoted(program.native());
  // The program's own path comes first, as the child expects its arguments to start at the second
  // place. The quotes also keep a path with spaces in one piece.
  for (const std::wstring& argument : arguments) commandLine += L" " + quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead;
  startup.hStdOutput = outputWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // The application name is null, so Windows takes the program from the quoted start of the
  // command line. The text is passed as a writable buffer because CreateProcessW may change it,
  // and TRUE lets the child inherit the pipe ends.
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process) != 0;
  // The child holds its own copies now. Were outputWrite left open here, the read loop below would
  // never reach the end of the output.
  CloseHandle(inputRead);
  CloseHandle(outputWrite);
  if (!started) {
    CloseHandle(inputWrite);
    CloseHandle(outputRead);
    ADD_FAILURE() << "cannot start " << program;
    return finished;
  }
  // Written from a thread of its own, so that neither side can wait on a full pipe.
  std::thread writer([&] {
    DWORD written = 0;
    if (!input.empty()) WriteFile(inputWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    // Closing the pipe is what tells the child that its input is over. This happens for empty
    // input too, so a program that reads to the end does not wait forever.
    CloseHandle(inputWrite);
  });
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(outputRead, buffer, sizeof buffer, &count, nullptr) && count > 0) finished.output.append(buffer, count);
  // The thread uses this function's locals by reference, so it must end before they go and before
  // the handles are reused.
  writer.join();
  CloseHandle(outputRead);
  // The output can end before the process does; read too early, the exit code would be the "still
  // active" value instead of the real one.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &finished.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return finished;
}

// Sends one request a line to `program --stdio` (with launch paths when given) and returns
// the replies by id; progress events are left out.
std::map<int, Json> ask(const std::vector<Json>& requests, const std::vector<std::wstring>& launch = {},
                        const std::filesystem::path& program = executable(),
                        const std::filesystem::path& workingFolder = {}) {
  std::string input;
  // dump() without an indent writes no line breaks and escapes those inside strings, so a request
  // can never spread over two lines.
  for (const Json& request : requests) input += request.dump() + "\n";
  std::vector<std::wstring> arguments = {L"--stdio"};
  arguments.insert(arguments.end(), launch.begin(), launch.end());
  const Finished finished = runProgram(arguments, input, program, workingFolder);
  // EXPECT rather than ASSERT, which returns without a value and so does not compile in a function
  // that returns a map.
  EXPECT_EQ(finished.exitCode, 0u);
  std::map<int, Json> replies;
  std::size_t start = 0;
  while (start < finished.output.size()) {
    std::size_t end = finished.output.find('\n', start);
    // A last line without "\n" still counts and runs to the end of the output.
    if (end == std::string::npos) end = finished.output.size();
    // With exceptions off, a line that is not JSON becomes a discarded value. The check below
    // reports its text, the id test then skips it, and the remaining lines are still read.
    Json reply = Json::parse(finished.output.substr(start, end - start), nullptr, false);
    EXPECT_FALSE(reply.is_discarded()) << finished.output.substr(start, end - start);
    // The presence of "id" is tested first because operator[] would add a missing member. If two
    // replies carry the same id, the later one replaces the earlier.
    if (reply.contains("id") && reply["id"].is_number_integer() && reply.value("type", "") != "progress")
      replies[reply["id"].get<int>()] = reply;
    start = end + 1;
  }
  return replies;
}

TEST(StdioSmoke, PingAnswersTheLinuxBuildsLineExactly) {
  // Uses runProgram directly, because ask() parses the replies and would hide differences in
  // spacing, member order or line ends.
  const Finished finished = runProgram({L"--stdio"}, "{\"type\":\"ping\",\"id\":7}\n");
  EXPECT_EQ(finished.exitCode, 0u);
  // Byte for byte what the Linux build prints: the line ends in "\n" alone.
  EXPECT_EQ(finished.output, "{\"engine\":\"cpp-native\",\"id\":7,\"type\":\"pong\",\"version\":\"0.1.0\"}\n");
  const std::map<int, Json> info = ask({{{"type", "getAppInfo"}, {"id", 1}}});
  // Fatal when the reply is missing, since at() would throw on the next line.
  ASSERT_TRUE(info.count(1));
  EXPECT_EQ(info.at(1)["platform"], "win-x64");
}

TEST(StdioSmoke, SqliteOpenAndTableCompare) {
  sqlite::testing::ScratchFolder folder;
  // A non-ASCII name checks that paths reach Windows as the UTF-8 the page sent.
  const std::string left = folder.path("l\xC3\xA9" "ft.db");
  const std::string right = folder.path("r.db");
  sqlite::testing::makeDatabase(left, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b');");
  sqlite::testing::makeDatabase(right, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'c');");
  // Both requests go to one process, in this order: table.compare names only tables and relies on
  // the files that db.open has opened.
  const std::map<int, Json> replies = ask({
      {{"type", "db.open"}, {"id", 1}, {"leftPath", left}, {"rightPath", right}},
      {{"type", "table.compare"}, {"id", 2}, {"left", "t"}, {"right", "t"}},
  });
  ASSERT_TRUE(replies.count(1) && replies.count(2));
  // A copy, because the replies are const and a member has to be removed before comparing.
  Json compared = replies.at(2);
  compared["summary"].erase("elapsedMs");  // the one member that changes from run to run
  EXPECT_EQ(replies.at(1), Json::parse(R"({"type":"opened","id":1,"result":{"kind":"ok","formats":{"left":"sqlite",
    "right":"sqlite"},"crossType":false,"prompts":[],"items":[{"kind":"table","left":"t","right":"t",
    "status":"different","records":[2,2],"structure":false,"data":true}]}})"));
  // Row 1 is equal on both sides and row 2 holds 'b' against 'c', hence one same and one changed
  // out of two rows.
  EXPECT_EQ(compared, Json::parse(R"({"type":"tableCompared","id":2,"summary":{"leftTable":"t","rightTable":"t",
    "columns":["id","v"],"primaryKey":["id"],"totalRows":2,"counts":{"same":1,"changed":1,"leftOnly":0,
    "rightOnly":0}}})"));
}

TEST(StdioSmoke, JsonOpen) {
  sqlite::testing::ScratchFolder folder;
  const std::string left = folder.path("left.json");
  const std::string right = folder.path("right.json");
  sqlite::testing::writeBytes(left, R"({"name":"a","items":[1,2,3]})");
  sqlite::testing::writeBytes(right, R"({"name":"b","items":[1,2,3]})");
  const std::map<int, Json> replies = ask({{{"type", "json.open"}, {"id", 1}, {"leftPath", left}, {"rightPath", right}}});
  ASSERT_TRUE(replies.count(1));
  EXPECT_EQ(replies.at(1)["type"], "jsonOpened");
  EXPECT_EQ(replies.at(1)["result"]["kind"], "ok") << replies.at(1).dump();
  EXPECT_EQ(replies.at(1)["result"]["format"], "json");
}

TEST(StdioSmoke, ParquetCompareThroughDuckDbDll) {
  columnar::testing::TempFolder folder;
  columnar::testing::FixtureWriter writer;
  const std::string left = folder.file("left.parquet");
  const std::string right = folder.file("right.parquet");
  writer.parquet(left, "SELECT range AS id, 'v' || range AS s FROM range(4)");
  // The left file has ids 0 to 3 and the right one 0 to 4, with 'x' in place of 'v2'. Ids 0, 1 and
  // 3 are therefore the same, 2 is changed and 4 exists on the right only.
  writer.parquet(right, "SELECT range AS id, CASE WHEN range = 2 THEN 'x' ELSE 'v' || range END AS s FROM range(5)");
  const std::map<int, Json> replies = ask({
      {{"type", "db.open"}, {"id", 1}, {"leftPath", left}, {"rightPath", right}},
      {{"type", "table.compare"}, {"id", 2}, {"left", "data"}, {"right", "data"}},
  });
  ASSERT_TRUE(replies.count(1) && replies.count(2));
  EXPECT_EQ(replies.at(1)["result"]["kind"], "ok") << replies.at(1).dump();
  // The parentheses around the Json value keep the macro from splitting it at its commas.
  EXPECT_EQ(replies.at(1)["result"]["formats"], (Json{{"left", "parquet"}, {"right", "parquet"}}));
  EXPECT_EQ(replies.at(2)["summary"]["counts"], (Json{{"same", 3}, {"changed", 1}, {"leftOnly", 0}, {"rightOnly", 1}}))
      << replies.at(2).dump();
}

// A duckdb.dll in the folder the program is started from is never loaded: anyone can put
// one beside a document. Only the copy beside the executable is.
TEST(StdioSmoke, DuckDbDllIsLoadedFromBesideTheExecutableOnly) {
  columnar::testing::TempFolder folder;
  columnar::testing::FixtureWriter writer;
  const std::string data = folder.file("data.parquet");
  writer.parquet(data, "SELECT 1 AS n");
  const std::filesystem::path application = folder.path / "app";
  const std::filesystem::path working = folder.path / "work";
  std::filesystem::create_directories(application);
  std::filesystem::create_directories(working);
  const std::filesystem::path program = application / "zentrel.exe";
  // The program is copied without its library, so at first the only duckdb.dll in this layout is
  // the one in the working folder.
  std::filesystem::copy_file(executable(), program);
  const std::filesystem::path runtime = executable().parent_path() / "duckdb.dll";
  std::filesystem::copy_file(runtime, working / "duckdb.dll");
  // One file serves as both sides, since the test looks at whether the open succeeds and not at
  // differences.
  const Json open = {{"type", "db.open"}, {"id", 1}, {"leftPath", data}, {"rightPath", data}};

  // Started from the folder that holds the library, the program must still report it as missing.
  std::map<int, Json> replies = ask({open}, {}, program, working);
  ASSERT_TRUE(replies.count(1));
  EXPECT_EQ(replies.at(1)["result"]["code"], "DUCKDB_MISSING") << replies.at(1).dump();

  // The one change between the two runs is this copy, so the success that follows must come from
  // the library beside the executable.
  std::filesystem::copy_file(runtime, application / "duckdb.dll");
  replies = ask({open}, {}, program, working);
  ASSERT_TRUE(replies.count(1));
  EXPECT_EQ(replies.at(1)["result"]["kind"], "ok") << replies.at(1).dump();
}

TEST(StdioSmoke, FileBridgeSessionAndRead) {
  sqlite::testing::ScratchFolder folder;
  std::filesystem::create_directories(folder.root() / "left" / "sub");
  std::filesystem::create_directories(folder.root() / "right");
  sqlite::testing::writeBytes(folder.path("left/sub/note.txt"), "hello\n");
  // The paths in the fs.read requests are relative, and the launch arguments supply the folders
  // they start from. "sub\\note.txt" exists under the left folder alone.
  const std::map<int, Json> replies = ask(
      {
          {{"type", "fs.session"}, {"id", 1}},
          {{"type", "fs.read"}, {"id", 2}, {"path", "sub\\note.txt"}},
          {{"type", "fs.read"}, {"id", 3}, {"path", "..\\right"}},
      },
      {L"--left", (folder.root() / "left").native(), L"--right", (folder.root() / "right").native()});
  ASSERT_TRUE(replies.count(1) && replies.count(2) && replies.count(3));
  EXPECT_EQ(replies.at(1)["session"]["kind"], "folders") << replies.at(1).dump();
  EXPECT_EQ(replies.at(1)["session"]["left"]["name"], "left");
  EXPECT_EQ(replies.at(2)["type"], "fsRead") << replies.at(2).dump();
  // The six bytes written above make eight Base64 characters with no padding. A line end turned
  // into "\\r\\n" would make seven bytes and a different text.
  EXPECT_EQ(replies.at(2)["dataBase64"], "aGVsbG8K");
  EXPECT_EQ(replies.at(3)["type"], "error");  // nothing outside the launch paths
}

// A REG_SZ value of HKEY_CURRENT_USER, or nothing when the key or value is missing.
std::optional<std::wstring> registryText(const std::string& key, const wchar_t* name) {
  // Going through a path turns the narrow key into the wide text the registry call takes.
  const std::wstring wideKey = std::filesystem::path(key).native();
  wchar_t buffer[2048];
  // RegGetValueW counts bytes here, not characters. A value too long for the buffer makes the call
  // fail and reads as missing.
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return std::nullopt;
  // RegGetValueW ends the text with a null even when the stored value lacks one, so the buffer can
  // be read up to it.
  return std::wstring(buffer);
}

// The steps build on each other: the select verbs are installed, choosing a file adds the compare
// verb, and uninstalling must remove them all. They work on the registry of the user who runs the
// test.
TEST(StdioSmoke, ExplorerVerbsInstallSelectAndUninstall) {
  const std::wstring program = executable().native();
  ASSERT_EQ(runProgram({L"--install-menu"}).exitCode, 0u);
  for (const char* key : {app::kSelectFilesKey, app::kSelectFoldersKey}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(registryText(key, L"MUIVerb"), L"Select as left to compare (Zentrel)");
    EXPECT_EQ(registryText(key, L"Icon"), program + L",0");
    EXPECT_EQ(registryText(key, L"MultiSelectModel"), L"Single");
    // A null name reads the key's default value, where Explorer finds the command. The quotes
    // around %1 keep a path with spaces as one argument.
    EXPECT_EQ(registryText(std::string(key) + "\\command", nullptr), L"\"" + program + L"\" --select-left \"%1\"");
  }

  sqlite::testing::ScratchFolder folder;
  // The name has an ampersand and a space on purpose, to test both the menu text and the passing
  // of the argument.
  const std::string file = folder.path("R&D notes.txt");
  sqlite::testing::writeBytes(file, "x");
  ASSERT_EQ(runProgram({L"--select-left", std::filesystem::path(file).native()}).exitCode, 0u);
  // A single "&" in a menu text marks the next letter as a shortcut and is not shown, so "R&D"
  // must be stored as "R&&D".
  EXPECT_EQ(registryText(app::kCompareFilesKey, L"MUIVerb"), L"Compare with \u201cR&&D notes.txt\u201d");
  EXPECT_EQ(registryText(std::string(app::kCompareFilesKey) + "\\command", nullptr),
            L"\"" + program + L"\" --compare-with \"%1\"");
  // A file was selected, so folders must get no compare verb.
  EXPECT_EQ(registryText(app::kCompareFoldersKey, L"MUIVerb"), std::nullopt);

  ASSERT_EQ(runProgram({L"--uninstall-menu"}).exitCode, 0u);
  for (const char* key : {app::kSelectFilesKey, app::kSelectFoldersKey, app::kCompareFilesKey})
    EXPECT_EQ(registryText(key, L"MUIVerb"), std::nullopt) << key;
}

}  // namespace
}  // namespace zt
