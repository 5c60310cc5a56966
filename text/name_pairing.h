// Lines up two lists of named things (tables of two databases, say): by exact name first,
// then by ASCII case folding among what is left. Each entry appears in exactly one pair;
// the lists are only read, and the pairs hold indices into them.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zt::text {

struct NamePair {
  std::optional<std::size_t> left;   // index into the left names, none for a right-only entry
  std::optional<std::size_t> right;  // index into the right names, none for a left-only entry
};

// Every left entry in left order with its partner, then the right entries nobody took, in
// right order. A left entry takes the first untaken right entry of exactly its name; one
// with none takes the first right entry of its folded name whose exact name no left entry
// has (that one belongs to its namesake). For example
//   left  = {"Users", "items", "Items", "gone"}
//   right = {"items", "ITEMS", "users", "added"}
// pairs Users-users and Items-ITEMS by case, items-items exactly, gone with nothing, then
// nothing with added: {0,2} {1,0} {2,1} {3,-} {-,3}.
std::vector<NamePair> pairNames(const std::vector<std::string_view>& left, const std::vector<std::string_view>& right);

// The same over records, with `nameOf` (a member pointer or a function) giving the name.
template <class Item, class NameOf>
std::vector<NamePair> pairNames(const std::vector<Item>& left, const std::vector<Item>& right, NameOf nameOf) {
  const auto names = [&](const std::vector<Item>& items) {
    std::vector<std::string_view> result;
    result.reserve(items.size());
    for (const Item& item : items) result.emplace_back(std::invoke(nameOf, item));
    return result;
  };
  return pairNames(names(left), names(right));
}

}  // namespace zt::text
