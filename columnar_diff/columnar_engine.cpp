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
  const std::string extension = lowerAscii(std::filesystem::path(path).extension().string());
  static constexpr std::array<const char*, 6> kKinds = {".duckdb", ".ddb", ".parquet", ".pq", ".csv", ".tsv"};
  for (const char* kind : kKinds)
    if (extension == kind) return extension;
  return {};
}

}  // namespace zt::columnar
