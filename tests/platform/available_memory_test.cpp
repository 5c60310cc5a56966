/*
 * Feeds sample kernel and control group texts to the parsers, where nullopt means no figure, then
 * asks the running machine.
 */
#include "platform/available_memory.h"

#include <gtest/gtest.h>

namespace zt::platform {
namespace {

TEST(AvailableMemory, ReadsTheKernelsAndTheControlGroupsFigures) {
  EXPECT_EQ(memAvailableOf("MemTotal:       24576000 kB\nMemFree:  100 kB\nMemAvailable:   20000000 kB\n"),
            20000000ull * 1024);
  EXPECT_EQ(memAvailableOf("MemTotal: 1 kB\n"), std::nullopt);
  EXPECT_EQ(memAvailableOf("MemAvailable: none\n"), std::nullopt);
  // Limit minus usage: 8589934592 - 1073741824 = 7516192768.
  EXPECT_EQ(cgroupRoomOf("8589934592\n", "1073741824\n"), 7516192768ull);
  EXPECT_EQ(cgroupRoomOf("max\n", "1073741824\n"), std::nullopt);
  // Usage above the limit gives 0, where a plain unsigned subtraction would wrap to a huge number.
  EXPECT_EQ(cgroupRoomOf("1000\n", "5000\n"), 0u);
  // The machine this runs on says something, and it is not nothing.
  const auto available = availableMemoryBytes();
  ASSERT_TRUE(available.has_value());
  EXPECT_GT(*available, 0u);
}

}  // namespace
}  // namespace zt::platform
