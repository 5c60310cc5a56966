#include "host/json_patch.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/json_rows.h"
#include "platform/mapped_file.h"

namespace zt::app {

namespace {

using Pointer = Json::json_pointer;

class PatchBuilder {
 public:
  PatchBuilder(RoadClient& road, const platform::MappedFile& right, Json& patch, std::string& error)
      : road(road), right(right), patch(patch), error(error) {}

  // Appends the operations that make the row's left value equal to its right value.
  bool row(const Json& row, const Pointer& at) {
    const std::string status = row.value("status", "same");
    if (status == "same") return true;
    if (status == "leftOnly") return operation("remove", at);
    if (status == "rightOnly") return operation("add", at, &row);
    const std::string kind = row.value("kind", "value");
    if (status == "changed" && kind == "object") return objectMembers(row, at);
    if (status == "changed" && kind == "array") return arrayElements(row, at);
    return operation("replace", at, &row);  // a changed scalar, or a value that changed kind
  }

 private:
  bool objectMembers(const Json& parent, const Pointer& at) {
    return forEachChildRow(
        road, parent.value("id", ""), true, [&](const Json& member) { return row(member, at / member.value("label", "")); },
        error);
  }

  // The engine lists array rows in an order that, read top to bottom, places every right
  // element once: a left-only row is removed at the running index, the others occupy it.
  // Only key-matched elements can come out of the right order; moves then restore it. For
  // example left [a, b, c] and right [c, a, d] matched by key list a, b (left only), c, d
  // (right only): remove /1, then [a, c, d] is moved into [c, a, d] by one move /1 -> /0.
  bool arrayElements(const Json& parent, const Pointer& at) {
    std::size_t index = 0;
    std::vector<std::uint64_t> rightStarts;  // the right offset of the element at each index
    bool listed = forEachChildRow(
        road, parent.value("id", ""), false,
        [&](const Json& element) {
          const std::string status = element.value("status", "same");
          if (status == "leftOnly") return operation("remove", at / index);
          if (!row(element, at / index)) return false;
          rightStarts.push_back(element["b"].value("from", static_cast<std::uint64_t>(0)));
          ++index;
          return true;
        },
        error);
    if (!listed) return false;
    std::vector<std::uint64_t> wanted = rightStarts;
    std::sort(wanted.begin(), wanted.end());
    for (std::size_t target = 0; target < wanted.size(); ++target) {
      if (rightStarts[target] == wanted[target]) continue;
      const auto found = std::find(rightStarts.begin() + static_cast<std::ptrdiff_t>(target), rightStarts.end(),
                                   wanted[target]);
      const std::size_t from = static_cast<std::size_t>(found - rightStarts.begin());
      patch.push_back({{"op", "move"}, {"from", (at / from).to_string()}, {"path", (at / target).to_string()}});
      std::rotate(rightStarts.begin() + static_cast<std::ptrdiff_t>(target), found, found + 1);
    }
    return true;
  }

  // One operation; "add" and "replace" carry the row's right value.
  bool operation(const char* name, const Pointer& at, const Json* row = nullptr) {
    Json step{{"op", name}, {"path", at.to_string()}};
    if (row != nullptr && !rightValue(*row, step["value"])) return false;
    patch.push_back(std::move(step));
    return true;
  }

  bool rightValue(const Json& row, Json& value) {
    const Json& side = row["b"];
    const auto from = side.value("from", static_cast<std::uint64_t>(0));
    const auto to = side.value("to", static_cast<std::uint64_t>(0));
    if (!side.is_object() || to < from || to > right.size()) {
      error = "The right value of " + row.value("id", std::string()) + " is not where the comparison found it";
      return false;
    }
    value = Json::parse(std::string_view(right.data() + from, to - from), nullptr, false);
    if (value.is_discarded()) {
      error = "The right value of " + row.value("id", std::string()) + " cannot be read as JSON";
      return false;
    }
    return true;
  }

  RoadClient& road;
  const platform::MappedFile& right;
  Json& patch;
  std::string& error;
};

}  // namespace

bool buildJsonPatch(RoadClient& road, const Json& root, const std::string& rightPath, Json& patch,
                    std::string& error) {
  patch = Json::array();
  platform::MappedFile right;
  std::optional<std::string> failure = right.open(rightPath);
  if (!failure && right.size() > 0) failure = right.map(rightPath);
  if (failure) {
    error = *failure;
    return false;
  }
  try {
    return PatchBuilder(road, right, patch, error).row(root, Pointer());
  } catch (const std::exception& thrown) {
    // Allocation, or a key nlohmann cannot take as UTF-8.
    error = std::string("The JSON Patch cannot be made: ") + thrown.what();
    return false;
  }
}

}  // namespace zt::app
