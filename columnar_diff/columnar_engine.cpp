/*
 * Fronts one ColumnarSession: an open fills it, and the structure, compare and page calls then
 * read the tables it holds. Beside it the engine keeps the paths of the open pair, which let the
 * registered callback tell whether a given file is one of the inputs. Opening and closing change
 * session and paths together, so the callback names no file of a pair that failed to open.
 */
#include "columnar_diff/columnar_engine.h"

#include <array>
#include <filesystem>

#include "columnar_diff/columnar_key.h"
#include "columnar_diff/columnar_session.h"
#include "columnar_diff/columnar_structure.h"
#include "columnar_diff/columnar_table_diff.h"
#include "columnar_diff/duckdb_binding.h"
#include "text/ascii_case.h"

namespace zt::columnar {

ColumnarEngine::ColumnarEngine() : ColumnarEngine(processDuckDbBinding()) {}
// The callback reads session and both paths through this; inputs is declared after them, so it is
// built last and destroyed first.
ColumnarEngine::ColumnarEngine(DuckDbBinding& binding)
    : session(std::make_unique<ColumnarSession>(binding)),
      inputs([this](const platform::FileIdentity& file) { return inputNamed(file); }) {}
// Defined here because unique_ptr needs the complete ColumnarSession, which the header only
// declares.
ColumnarEngine::~ColumnarEngine() = default;

std::optional<std::string> ColumnarEngine::inputNamed(const platform::FileIdentity& file) const {
  if (!session->isOpen()) return std::nullopt;
  if (platform::isSameFile(openLeftPath, file)) return "the left file";
  if (platform::isSameFile(openRightPath, file)) return "the right file";
  return std::nullopt;
}

Json ColumnarEngine::open(const std::string& leftPath, const std::string& rightPath, CancelSignal* cancel) {
  openLeftPath.clear();
  openRightPath.clear();
  Json opened = openColumnar(*session, leftPath, rightPath, cancel);
  // openColumnar closes the session on any result other than "ok", so an open session means the
  // pair was read.
  if (session->isOpen()) {
    openLeftPath = leftPath;
    openRightPath = rightPath;
  }
  return opened;
}

// Closing keeps this value; configureDatabase applies it only when above 0.
void ColumnarEngine::limitThreads(int threads) { session->threads = threads; }

void ColumnarEngine::close() {
  closeSession(*session);
  openLeftPath.clear();
  openRightPath.clear();
}

Json ColumnarEngine::structure(const std::string& left, const std::string& right) {
  Json structure = compareColumns(*session, left, right);
  // proposeKey remembers its answer per table pair, null included, so asking again runs no new
  // uniqueness queries.
  if (structure.is_object())
    structure["keyProposal"] = proposeKey(*session, *findTable(*session, ColumnarSide::Left, left),
                                          *findTable(*session, ColumnarSide::Right, right));
  return structure;
}

Json ColumnarEngine::compareTable(const std::string& left, const std::string& right,
                                  const TableCompareOptions& options, CancelSignal* cancel) {
  return compareTables(*session, left, right, options, cancel);
}

Json ColumnarEngine::page(std::int64_t offset, std::int64_t limit, const std::string& filter) {
  return pageRows(*session, offset, limit, filter);
}

std::string columnarKind(const std::string& path) {
  struct KindByExtension {
    const char* extension;
    const char* kind;
  };
  static constexpr std::array<KindByExtension, 6> kKinds = {{{".duckdb", "duckdb"},
                                                            {".ddb", "duckdb"},
                                                            {".parquet", "parquet"},
                                                            {".pq", "parquet"},
                                                            {".csv", "csv"},
                                                            {".tsv", "csv"}}};
  // "Sales.PARQUET" gives "parquet"; "a.csv.gz" has the extension ".gz" and gives an empty kind.
  const std::string extension = text::lowerAscii(std::filesystem::path(path).extension().string());
  for (const KindByExtension& entry : kKinds)
    if (extension == entry.extension) return entry.kind;
  return {};
}

}  // namespace zt::columnar
