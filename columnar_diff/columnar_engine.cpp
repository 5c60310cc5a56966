#include "columnar_diff/columnar_engine.h"

#include <array>
#include <filesystem>

#include "columnar_diff/ascii_case.h"
#include "columnar_diff/columnar_session.h"
#include "columnar_diff/columnar_structure.h"
#include "columnar_diff/columnar_table_diff.h"
#include "columnar_diff/duckdb_binding.h"

namespace zt::columnar {

ColumnarEngine::ColumnarEngine() : ColumnarEngine(processDuckDbBinding()) {}
ColumnarEngine::ColumnarEngine(DuckDbBinding& binding) : session(std::make_unique<ColumnarSession>(binding)) {}
ColumnarEngine::~ColumnarEngine() = default;

Json ColumnarEngine::open(const std::string& leftPath, const std::string& rightPath) {
  return openColumnar(*session, leftPath, rightPath);
}

void ColumnarEngine::close() { closeSession(*session); }

Json ColumnarEngine::structure(const std::string& left, const std::string& right) {
  return compareColumns(*session, left, right);
}

Json ColumnarEngine::compareTable(const std::string& left, const std::string& right) {
  return compareTables(*session, left, right);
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
  const std::string extension = lowerAscii(std::filesystem::path(path).extension().string());
  for (const KindByExtension& entry : kKinds)
    if (extension == entry.extension) return entry.kind;
  return {};
}

}  // namespace zt::columnar
