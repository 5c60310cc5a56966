// A seeded mutation fuzzer for the request road: the request lines in
// request_road_seeds.txt (gathered from the tests), mutated byte by byte and value by value,
// go through the stdio driver in batches, over small databases, documents and folders made
// here. Every line must get exactly one reply, and the process must survive; the sanitizer
// build turns any memory or undefined-behaviour fault into a failure. The count is fixed
// (ZT_FUZZ_INPUTS, default 3000) and the seed of the generator too (ZT_FUZZ_SEED), so a run
// repeats exactly.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "host/stdio_driver.h"
#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

// Each batch is a separate run of the driver. The number also sets how many lines are shown when
// the reply count is wrong.
constexpr int kLinesPerBatch = 60;

// A failed ASSERT leaves only this helper, so the caller goes on. The failure is still recorded,
// and the main loop checks for it before sending its first batch.
void makeDatabase(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Parent folders are made on the way, so nested names such as left/sub/b.txt need no step of their
// own.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files the seeds name, relative to the working folder.
void makeFixtures(const std::filesystem::path& folder) {
  const std::string schema =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, v, b BLOB); CREATE TABLE kv(k TEXT PRIMARY KEY, v);"
      "CREATE VIEW w AS SELECT * FROM t; CREATE INDEX tv ON t(v);";
  makeDatabase(folder / "l.db", schema +
                                    "INSERT INTO t VALUES(1,'a',x'00ff'),(2,'b',NULL),(3,1.5,x'');"
                                    "INSERT INTO kv VALUES('x',1),('y',char(200));");
  // Against l.db this gives each kind of difference: in t, row 1 has the same shared values, row 2
  // is only on the left, row 3 is changed and row 4 is only on the right. The column must be added
  // before the rows, which have four values.
  makeDatabase(folder / "r.db", schema +
                                    "ALTER TABLE t ADD COLUMN extra;"
                                    "INSERT INTO t VALUES(1,'a',x'00ff',7),(3,2.5,x'01',NULL),(4,'d',NULL,NULL);"
                                    "INSERT INTO kv VALUES('x',2),('z',3);");
  writeFile(folder / "l.csv", "id,name\n1,a\n2,b\n");
  writeFile(folder / "r.csv", "id,name\n1,a\n3,c\n");
  writeFile(folder / "a.json", R"({"name":"left","list":[{"id":1,"v":"a"},{"id":2,"v":"b"}],"n":1e5,"s":"\u00e9"})");
  writeFile(folder / "b.json", R"({"name":"right","list":[{"id":2,"v":"B"},{"id":3}],"n":100000,"t":[[],{}]})");
  writeFile(folder / "a.ndjson", "{\"id\":1}\n{\"id\":2,\"x\":[1,2]}\n");
  writeFile(folder / "b.ndjson", "{\"id\":2,\"x\":[1]}\n{\"id\":3}\n");
  writeFile(folder / "left/a.txt", "same");
  writeFile(folder / "right/a.txt", "same");
  writeFile(folder / "left/sub/b.txt", "left b");
  writeFile(folder / "right/sub/b.txt", "right b");
}

std::vector<std::string> readSeeds() {
  // A file that cannot be opened gives an empty list, which the test rejects by its check on the
  // number of seeds. Empty lines are left out because the mutator needs seeds of at least one
  // character.
  std::ifstream file(ZT_FUZZ_SEEDS);
  std::vector<std::string> seeds;
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) seeds.push_back(line);
  return seeds;
}

// Turns seed lines into new request lines. All choices draw from one generator, so the same seeds
// and number give the same lines, and adding or moving a single draw changes the lines that
// follow. The standard does not fix how a distribution uses the generator, so another standard
// library may give other lines.
class Mutator {
 public:
  Mutator(std::vector<std::string> seeds, unsigned seed) : seeds(std::move(seeds)), random(seed) {}

  std::string next() {
    std::string text = pick(seeds);
    // One to three mutations, each picked as value or byte level. confine comes last because any
    // of them can bring in a line end or change a path.
    const int steps = 1 + static_cast<int>(below(3));
    for (int step = 0; step < steps; ++step) text = below(2) ? mutateValue(text) : mutateBytes(text);
    return confine(text);
  }

 private:
  // Gives 0 to bound - 1. The bound must be at least 1, since zero would wrap round to the largest
  // size.
  std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }
  template <typename T>
  const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

  std::string mutateBytes(std::string text) {
    // JSON punctuation, characters used in numbers, and bytes of 0x80 and above, which are not
    // valid UTF-8 when they stand alone.
    static const std::string kInteresting = "{}[]\":,\\0-e.+ \x7f\xc3\xa9\xff\xed\xa0\x80";
    // An earlier step may have erased the whole text, which would leave no position to pick, so a
    // new seed is used.
    if (text.empty()) return pick(seeds);
    const std::size_t at = below(text.size());
    switch (below(6)) {
      case 0: text[at] = static_cast<char>(text[at] ^ (1 << below(8))); break;
      case 1: text.insert(at, 1, kInteresting[below(kInteresting.size())]); break;
      // The count may reach past the end; erase and substr then stop at the end of the text.
      case 2: text.erase(at, 1 + below(8)); break;
      case 3: text.insert(at, text.substr(at, 1 + below(16))); break;
      // Joins the start of this text to the tail of another seed, which often gives broken JSON
      // with parts of two requests.
      case 4: {
        const std::string& other = pick(seeds);
        text = text.substr(0, at) + other.substr(below(other.size()));
        break;
      }
      default: text.insert(at, std::string(1 + below(4), '\0')); break;
    }
    return text;
  }

  Json interestingValue(const Json& request) {
    switch (below(16)) {
      case 0: return nullptr;
      case 1: return below(2) == 0;
      case 2: return -1;
      case 3: return std::numeric_limits<std::int64_t>::min();
      case 4: return std::numeric_limits<std::uint64_t>::max();
      case 5: return 1e308;
      case 6: return -0.5;
      case 7: return "";
      case 8: return std::string(20000, 'x');
      // These bytes are not valid UTF-8, so a request that holds them can be written out only with
      // the replacing error handler used below.
      case 9: return std::string("\xff\xfe\xc3(\xed\xa0\x80", 7);
      case 10: {
        Json nested = 1;
        // Wraps the value in up to 63 levels of arrays and objects, mixed at random.
        for (std::size_t depth = below(64); depth > 0; --depth) nested = below(2) ? Json::array({nested}) : Json{{"k", nested}};
        return nested;
      }
      case 11: return Json::object();
      case 12: return Json::array({"$", "$.list", 1, nullptr});
      // pick returns a reference into the temporary vector, which lives until the string has been
      // copied into the returned value.
      case 13: return pick(std::vector<std::string>{"t", "kv", "w", "data", "sqlite_master", "$", "$.list[0]", "a", "b"});
      case 14: return request.is_object() && !request.empty() ? *std::next(request.begin(), below(request.size())) : Json(0);
      default: return std::string("\"");
    }
  }

  std::string mutateValue(const std::string& text) {
    // With exceptions turned off, a parse error gives a discarded value. Text that is not a JSON
    // object has no members to change and gets a byte mutation instead.
    Json request = Json::parse(text, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return mutateBytes(text);
    // One time in five, and whenever the object is empty, a known member name is added or
    // overwritten. Otherwise an existing member is picked, and removed one time in six or given a
    // new value.
    if (request.empty() || below(5) == 0) {
      request[pick(std::vector<std::string>{"id", "type", "side", "path", "offset", "limit", "filter", "nodeIds",
                                            "parentId", "currentId", "delta", "from", "to", "direction", "left"})] =
          interestingValue(request);
    } else {
      auto member = std::next(request.begin(), below(request.size()));
      if (below(6) == 0) {
        request.erase(member);
      } else {
        *member = interestingValue(request);
      }
    }
    // The indent of -1 keeps the request on one line, and the replacing handler keeps dump from
    // throwing on strings that are not valid UTF-8.
    return request.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  // No mutation may name a file outside the working folder: path members of the engines
  // are plain names there (the file bridge confines its own paths to its roots).
  static std::string confine(std::string text) {
    // The driver reads one request per line, so a line end inside the text would turn one counted
    // request into two.
    for (char& character : text)
      if (character == '\n' || character == '\r') character = ' ';
    Json request = Json::parse(text, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return text;
    bool changed = false;
    for (const char* key : {"outputPath", "leftPath", "rightPath"}) {
      auto member = request.find(key);
      if (member == request.end() || !member->is_string()) continue;
      std::string name = member->get<std::string>();
      // Without slashes the name cannot lead to another folder: "../l.db" becomes ".._l.db". Names
      // that stand for a folder, and the empty name, are replaced just below.
      for (char& character : name)
        if (character == '/') character = '_';
      if (name.empty() || name == "." || name == "..") name = "x";
      *member = name;
      changed = true;
    }
    // An unchanged request is returned byte for byte. Writing it out again would smooth away byte
    // mutations such as doubled members or odd spacing.
    return changed ? request.dump(-1, ' ', false, Json::error_handler_t::replace) : text;
  }

  std::vector<std::string> seeds;
  std::mt19937 random;
};

int environmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  // An unset or empty variable gives the fallback. Text that is not a number reads as 0, which for
  // the input count means that nothing is sent.
  return text && *text ? std::atoi(text) : fallback;
}

// The driver is expected to give no reply to a blank line, so these are left out of the expected
// count.
bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

TEST(RequestRoadFuzz, EveryMutatedRequestGetsOneReply) {
  std::vector<std::string> seeds = readSeeds();
  ASSERT_GT(seeds.size(), 20u) << ZT_FUZZ_SEEDS;
  TempFolder folder;
  makeFixtures(folder.path());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  LaunchOptions launch;
  // Relative names, which work because the working folder has just been changed to the one holding
  // the fixtures.
  launch.left = "left";
  launch.right = "right";

  const int inputs = environmentNumber("ZT_FUZZ_INPUTS", 3000);
  Mutator mutator(seeds, static_cast<unsigned>(environmentNumber("ZT_FUZZ_SEED", 25)));
  int sent = 0;
  // A failed batch ends the run, so the report shows the first failing lines and not those of
  // every later batch.
  while (sent < inputs && !::testing::Test::HasFailure()) {
    // Each batch starts with the seeds that open sessions, so later mutations meet open state.
    std::string batch = seeds[8] + "\n" + seeds[24] + "\n";
    // The two opening seeds get one reply each.
    int expected = 2;
    std::vector<std::string> lines;
    // The last batch may be shorter; the default of 3000 inputs makes 50 full ones.
    for (int index = 0; index < kLinesPerBatch && sent < inputs; ++index, ++sent) {
      lines.push_back(mutator.next());
      batch += lines.back() + "\n";
      expected += isBlank(lines.back()) ? 0 : 1;
    }
    std::istringstream input(batch);
    std::ostringstream output;
    ASSERT_EQ(runStdioDriver(input, output, launch), 0);
    int replies = 0;
    std::istringstream replyLines(output.str());
    for (std::string line; std::getline(replyLines, line);) {
      Json reply = Json::parse(line, nullptr, false);
      ASSERT_TRUE(reply.is_object()) << line;
      ASSERT_TRUE(reply.contains("type")) << line;
      replies += reply.contains("id") ? 1 : 0;  // progress events carry no id
    }
    std::string shown;
    // Each line is cut to 300 characters, as a mutated value alone can be 20000 characters long.
    for (const std::string& line : lines) shown += line.substr(0, 300) + "\n";
    EXPECT_EQ(replies, expected) << "batch ending at input " << sent << ":\n" << shown;
  }
  // The process leaves the temporary folder before it goes out of scope, so later tests do not
  // start in a folder that has been removed.
  std::filesystem::current_path(previous);
  std::printf("request road fuzz: %d inputs\n", sent);
}

}  // namespace
}  // namespace zt::app
