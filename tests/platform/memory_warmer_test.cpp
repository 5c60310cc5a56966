#include "platform/memory_warmer.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace zt::platform {
namespace {

// The warmer populates pages the writer is about to fill and may be overtaken by it: no
// byte written before, during or after its run may change, whatever the lead.
TEST(MemoryWarmer, NeverChangesTheBytesItWarms) {
  for (const std::size_t lead : {std::size_t{0}, std::size_t{4096}, std::size_t{1} << 20, std::size_t{64} << 20}) {
    SCOPED_TRACE(lead);
    const std::size_t count = (std::size_t{24} << 20) / sizeof(std::uint64_t);
    std::unique_ptr<std::uint64_t[]> store = std::make_unique_for_overwrite<std::uint64_t[]>(count);
    store[0] = 0x1234;  // written before the warmer starts
    {
      MemoryWarmer warmer(store.get(), count * sizeof(std::uint64_t), lead);
      for (std::size_t i = 1; i < count; ++i) {
        store[i] = i * 0x9E3779B97F4A7C15ull;
        if (i % 4096 == 0) warmer.advance(i * sizeof(std::uint64_t));
      }
    }
    EXPECT_EQ(store[0], 0x1234u);
    for (std::size_t i = 1; i < count; ++i) ASSERT_EQ(store[i], i * 0x9E3779B97F4A7C15ull) << i;
  }
}

// A writer done half-way hands back what the warmer faulted in past its end; what it wrote
// stays, up to the last byte, whether or not that byte ends a page.
TEST(MemoryWarmer, FinishKeepsTheWrittenPart) {
  for (const std::size_t used : {std::size_t{0}, std::size_t{4095}, std::size_t{4096}, std::size_t{5} << 20}) {
    SCOPED_TRACE(used);
    const std::size_t bytes = std::size_t{16} << 20;
    std::unique_ptr<unsigned char[]> store = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    MemoryWarmer warmer(store.get(), bytes, bytes);
    for (std::size_t i = 0; i < used; ++i) store[i] = static_cast<unsigned char>(i * 7 + 1);
    warmer.advance(used);
    warmer.finish(used);
    for (std::size_t i = 0; i < used; ++i) ASSERT_EQ(store[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    store[bytes - 1] = 9;  // the rest is still the writer's to use
    EXPECT_EQ(store[bytes - 1], 9);
  }
}

// A writer that stops early (a parse error) must not wait for the warmer to finish.
TEST(MemoryWarmer, StopsWhenDestroyedEarly) {
  std::vector<char> store(std::size_t{32} << 20);
  for (int round = 0; round < 20; ++round) {
    MemoryWarmer warmer(store.data(), store.size(), 1 << 20);
    warmer.advance(static_cast<std::size_t>(round) * 4096);
  }
  MemoryWarmer nothing(nullptr, 0, 1 << 20);
  nothing.advance(100);
}

}  // namespace
}  // namespace zt::platform
