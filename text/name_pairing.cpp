#include "text/name_pairing.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "text/ascii_case.h"

namespace zt::text {

std::vector<NamePair> pairNames(const std::vector<std::string_view>& left, const std::vector<std::string_view>& right) {
  // Queues of untaken right indices in right order, by exact and by folded name. A right
  // name that some left entry has exactly is never offered by case: its namesake gets it,
  // or, among duplicates, nobody.
  const std::unordered_set<std::string_view> leftNames(left.begin(), left.end());
  std::unordered_map<std::string_view, std::deque<std::size_t>> byExactName;
  std::unordered_map<std::string, std::deque<std::size_t>> byFoldedName;
  for (std::size_t index = 0; index < right.size(); ++index) {
    if (leftNames.contains(right[index]))
      byExactName[right[index]].push_back(index);
    else
      byFoldedName[lowerAscii(right[index])].push_back(index);
  }
  const auto takeFirst = [](auto& queues, const auto& key) -> std::optional<std::size_t> {
    auto found = queues.find(key);
    if (found == queues.end() || found->second.empty()) return std::nullopt;
    const std::size_t index = found->second.front();
    found->second.pop_front();
    return index;
  };

  std::vector<NamePair> pairs;
  pairs.reserve(left.size() + right.size());
  std::vector<bool> taken(right.size(), false);
  for (std::size_t index = 0; index < left.size(); ++index) {
    std::optional<std::size_t> partner = takeFirst(byExactName, left[index]);
    if (!partner) partner = takeFirst(byFoldedName, lowerAscii(left[index]));
    if (partner) taken[*partner] = true;
    pairs.push_back({index, partner});
  }
  for (std::size_t index = 0; index < right.size(); ++index)
    if (!taken[index]) pairs.push_back({std::nullopt, index});
  return pairs;
}

}  // namespace zt::text
