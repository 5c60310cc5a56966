// Writes a pair of benchmark inputs: a pretty-printed JSON array of records (or NDJSON, one
// record per line) of about the requested size, and its twin that differs in about 100
// places (changed values, removed and added members, removed and inserted records).
// Usage: json_bench_generate json|ndjson BYTES LEFT_PATH RIGHT_PATH
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A xorshift generator whose sequence depends on the seed alone, so copying the struct copies all
// future draws. A state of zero would stay zero under the shifts and XORs, which is why a seed
// must be nonzero.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // The result lies in 0 to limit - 1, so limit must be positive; zero would divide by zero.
  int below(int limit) { return static_cast<int>(next() % static_cast<std::uint64_t>(limit)); }
};

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
const char* const kCities[] = {"Berlin", "Z\\u00fcrich", "Paris", "New \\\"York\\\"", "Tokyo", "Lagos"};

// Kinds of change applied to a record of the right side.
enum class Change { None, Number, Text, RemoveMember, AddMember, Nested, RemoveRecord, InsertRecord };

// Appends one record without a trailing separator, which the caller adds. No change kind alters
// the number of random draws, so a changed record differs from its twin only at the chosen place.
// RemoveRecord and InsertRecord have no effect here; the caller handles them.
void appendRecord(std::string& out, long id, Random& random, bool pretty, Change change) {
  const char* nl = pretty ? "\n" : "";
  const char* i1 = pretty ? "    " : "";
  const char* i2 = pretty ? "      " : "";
  const char* i3 = pretty ? "        " : "";
  const char* sp = pretty ? " " : "";
  char buffer[512];
  out += pretty ? "  {\n" : "{";
  std::snprintf(buffer, sizeof buffer, "%s\"id\":%s%ld,%s", i1, sp, id, nl);
  out += buffer;
  // The doubled escapes keep the line break as the two characters \n inside the JSON string, so an
  // NDJSON record stays on one line. A Text change moves only the name: id 30 gets "record 31" and
  // keeps its id.
  std::snprintf(buffer, sizeof buffer, "%s\"name\":%s\"record %ld \\\"%s\\\" at C:\\\\data\\\\%s\\n\",%s", i1, sp,
                change == Change::Text ? id + 1 : id, kWords[id % 8], kWords[(id / 8) % 8], nl);
  out += buffer;
  if (change != Change::RemoveMember) {
    std::snprintf(buffer, sizeof buffer, "%s\"active\":%s%s,%s", i1, sp, (id % 3) ? "true" : "false", nl);
    out += buffer;
  }
  // The comparison adds 0 or 1, so a Number change turns 412.7 into 413.7 from the same draws.
  std::snprintf(buffer, sizeof buffer, "%s\"score\":%s%d.%d,%s", i1, sp, random.below(1000) + (change == Change::Number),
                random.below(100), nl);
  out += buffer;
  std::snprintf(buffer, sizeof buffer, "%s\"tags\":%s[\"%s\",%s\"%s\",%s\"%s\"],%s", i1, sp, kWords[random.below(8)], sp,
                kWords[random.below(8)], sp, kWords[random.below(8)], nl);
  out += buffer;
  std::snprintf(buffer, sizeof buffer,
                "%s\"address\":%s{%s%s\"street\":%s\"%d Main St\",%s%s\"city\":%s\"%s\",%s%s\"geo\":%s{\"lat\":%s%d.%04d,%s"
                "\"lon\":%s%d.%04d}%s%s},%s",
                i1, sp, nl, i2, sp, random.below(9999), nl, i2, sp, kCities[random.below(6)], nl, i2, sp, sp,
                random.below(90), random.below(10000) + (change == Change::Nested), sp, sp, random.below(180),
                random.below(10000), nl, i1, nl);
  out += buffer;
  std::snprintf(buffer, sizeof buffer, "%s\"history\":%s[%s%s{\"t\":%s%d,%s\"v\":%s\"x\"},%s%s{\"t\":%s%d,%s\"v\":%s\"y\\ty\"}%s%s],%s",
                i1, sp, nl, i3, sp, random.below(100000), sp, sp, nl, i3, sp, random.below(100000), sp, sp, nl, i1, nl);
  out += buffer;
  if (change == Change::AddMember) {
    std::snprintf(buffer, sizeof buffer, "%s\"extra\":%s\"added\",%s", i1, sp, nl);
    out += buffer;
  }
  // This member is written in every record and has no comma, so the optional members before it can
  // end with one.
  std::snprintf(buffer, sizeof buffer, "%s\"note\":%snull%s", i1, sp, nl);
  out += buffer;
  out += pretty ? "  }" : "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[1], "json") != 0 && std::strcmp(argv[1], "ndjson") != 0)) {
    std::fprintf(stderr, "usage: %s json|ndjson BYTES LEFT RIGHT\n", argv[0]);
    return 2;
  }
  const bool pretty = std::strcmp(argv[1], "json") == 0;
  const long long target = std::atoll(argv[2]);
  std::FILE* left = std::fopen(argv[3], "wb");
  std::FILE* right = std::fopen(argv[4], "wb");
  if (left == nullptr || right == nullptr) {
    std::perror("open");
    return 1;
  }
  // Estimate the record count from one sample record so that about 100 changes spread evenly.
  Random sampler{0x9E3779B97F4A7C15ull};
  std::string sample;
  appendRecord(sample, 1000000, sampler, pretty, Change::None);
  // The 2 stands for the separator after a record, and the final 1 guarantees a record for a small
  // target. With a 500-byte sample, 5020000 bytes give 5020000 / 502 + 1 = 10001 records.
  const long records = static_cast<long>(target / static_cast<long long>(sample.size() + 2)) + 1;
  // A spacing of at least 2 keeps record 0 unchanged, because the change falls on the middle of
  // each stretch.
  const long spacing = records > 200 ? records / 100 : 2;

  std::string leftChunk;
  std::string rightChunk;
  if (pretty) {
    leftChunk = "[\n";
    rightChunk = "[\n";
  }
  // Commas on the right depend on what was really appended there, since removals and insertions
  // make that count drift from id.
  long rightWritten = 0;
  for (long id = 0; id < records; ++id) {
    Change change = Change::None;
    // The kinds take turns through values 1 to 7. With 1000 records the spacing is 10: id 5 gets
    // Number, 15 gets Text, 65 gets InsertRecord, and 75 starts again with Number.
    if (id % spacing == spacing / 2) change = static_cast<Change>(1 + (id / spacing) % 7);
    // The same random draws on both sides keep unchanged records identical.
    Random leftRandom{0x243F6A8885A308D3ull ^ (static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull)};
    Random rightRandom = leftRandom;
    if (pretty && id > 0) leftChunk += ",\n";
    appendRecord(leftChunk, id, leftRandom, pretty, Change::None);
    if (!pretty) leftChunk += "\n";
    if (change == Change::InsertRecord) {
      Random inserted{static_cast<std::uint64_t>(id) + 7};
      if (pretty && rightWritten > 0) rightChunk += ",\n";
      // The new id lies past the left side's range of 0 to records - 1, so it matches no left
      // record. The record goes in ahead of the current one, which is still written below.
      appendRecord(rightChunk, records + id, inserted, pretty, Change::None);
      if (!pretty) rightChunk += "\n";
      ++rightWritten;
    }
    if (change != Change::RemoveRecord) {
      if (pretty && rightWritten > 0) rightChunk += ",\n";
      appendRecord(rightChunk, id, rightRandom, pretty, change);
      if (!pretty) rightChunk += "\n";
      ++rightWritten;
    }
    // Flushing above 4 MiB (1 << 22 bytes) keeps memory use independent of the requested file
    // size.
    if (leftChunk.size() > (1 << 22)) {
      std::fwrite(leftChunk.data(), 1, leftChunk.size(), left);
      leftChunk.clear();
    }
    if (rightChunk.size() > (1 << 22)) {
      std::fwrite(rightChunk.data(), 1, rightChunk.size(), right);
      rightChunk.clear();
    }
  }
  if (pretty) {
    leftChunk += "\n]\n";
    rightChunk += "\n]\n";
  }
  std::fwrite(leftChunk.data(), 1, leftChunk.size(), left);
  std::fwrite(rightChunk.data(), 1, rightChunk.size(), right);
  // Closing flushes bytes that stdio still holds, so a write error that appears only then gives
  // exit code 1.
  const bool ok = std::fclose(left) == 0 && std::fclose(right) == 0;
  return ok ? 0 : 1;
}
