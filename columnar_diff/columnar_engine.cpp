#include "columnar_diff/columnar_engine.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace zt::columnar {

namespace {
Json notBuilt() { return Json{{"error", "Not implemented yet."}}; }
}  // namespace

ColumnarEngine::ColumnarEngine() = default;
ColumnarEngine::~ColumnarEngine() = default;

Json ColumnarEngine::open(const std::string&, const std::string&) {
  return Json{{"kind", "error"}, {"code", "NOT_IMPLEMENTED"}, {"message", "Not implemented yet."}};
}
void ColumnarEngine::close() {}
Json ColumnarEngine::structure(const std::string&, const std::string&) { return notBuilt(); }
Json ColumnarEngine::compareTable(const std::string&, const std::string&) { return notBuilt(); }
Json ColumnarEngine::page(std::int64_t, std::int64_t, const std::string&) { return notBuilt(); }

std::string columnarKind(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  static constexpr std::array<const char*, 6> kKinds = {".duckdb", ".ddb", ".parquet", ".pq", ".csv", ".tsv"};
  for (const char* kind : kKinds)
    if (extension == kind) return extension;
  return {};
}

}  // namespace zt::columnar
