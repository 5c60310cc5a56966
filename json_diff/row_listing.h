// Listing the merged tree: the listing parameters, the filters, the JSON form of a row and
// the page of a row's children. Listing never changes the documents but may expand rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/protocol.h"
#include "json_diff/json_arguments.h"
#include "json_diff/json_session.h"

namespace zt::json {

struct ListingParameters {
  bool onlyDiff = true;
  std::string statusFilter = "all";
  std::string query;  // ASCII lower-cased
  std::size_t limit = 200;
  std::size_t offset = 0;
};

// The listing of a request: the query lower-cased, the limit clamped to minLimit..maxLimit
// (200 when absent), a negative offset read as 0.
ListingParameters listingParameters(const ListingArguments& arguments, std::size_t minLimit, std::size_t maxLimit);

// The onlyDiff, statusFilter and query tests, read once for the rows of a listing: the
// first two become a table over the rows' filter bits, so that counting the passing rows of
// a big array costs a lookup a row. Holds a reference to the parameters.
class ListingFilter {
 public:
  explicit ListingFilter(const ListingParameters& parameters);
  bool passes(const JsonSession& session, std::uint32_t row) const;

 private:
  bool bitsPass(std::uint8_t bits) const;

  const ListingParameters& parameters;
  std::array<bool, 64> passing{};  // by rowFilterBits
};
// loweredQuery must already be lower-cased.
bool matchesQuery(const JsonSession& session, std::uint32_t row, std::string_view loweredQuery, bool onlyDiff);

// One-line preview of a node: a container's first members ({id: 7, name: "Hamburg", …}),
// a cut string, a number's text ... A collapsed container is read again from the text.
std::string previewText(const JsonDocument& document, std::uint32_t node);
Json rowJson(const JsonSession& session, std::uint32_t row, bool onlyDiff);
// The page of a row: filtered child rows from offset, at most limit of them.
Json buildPage(JsonSession& session, std::uint32_t row, const ListingParameters& parameters, std::size_t offset,
               std::size_t limit);
// The same page from the row's already filtered child rows, in child order.
Json pageOfVisible(const JsonSession& session, std::uint32_t row, const std::vector<std::uint32_t>& visible,
                   std::size_t offset, std::size_t limit, bool onlyDiff);
// Number of the row's child rows that come before the child row `childRow` and pass the filters.
std::size_t countPassingBefore(JsonSession& session, std::uint32_t row, std::uint32_t childRow,
                               const ListingParameters& parameters);

}  // namespace zt::json
