#include "json_diff/node_index_map.h"

#include <unordered_map>

#include <gtest/gtest.h>

namespace zt::json {
namespace {

// Against a standard map: keys in the evenly spaced patterns a parser produces and at the
// ends of the range, growth past the reservation, repeated keys keeping their first value.
TEST(NodeIndexMap, AgreesWithAStandardMap) {
  for (const std::size_t reserved : {0u, 100u, 1'000'000u}) {
    SCOPED_TRACE(reserved);
    NodeIndexMap map;
    map.reserve(reserved);
    std::unordered_map<std::uint32_t, std::uint32_t> reference;
    auto add = [&](std::uint32_t key, std::uint32_t value) {
      map.emplace(key, value);
      reference.emplace(key, value);
    };
    for (std::uint32_t record = 0; record < 100000; ++record) {
      add(23 * record + 2, record);
      add(23 * record + 20, record + 1);
      add(1024 * record, record + 2);
    }
    add(0xFFFFFFFEu, 7);
    add(0, 99);  // already present: keeps its first value
    ASSERT_EQ(map.size(), reference.size());
    for (const auto& [key, value] : reference) {
      const std::uint32_t* found = map.find(key);
      ASSERT_NE(found, nullptr) << key;
      ASSERT_EQ(*found, value) << key;
    }
    for (std::uint32_t absent : {1u, 23u * 100000u + 2u, 0xFFFFFFFDu}) EXPECT_EQ(map.find(absent), nullptr) << absent;
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(2), nullptr);
  }
}

}  // namespace
}  // namespace zt::json
