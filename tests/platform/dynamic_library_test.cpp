/*
 * Opens the system math library and several paths that cannot load, then follows one handle
 * through moves until it is given up. A separate test checks that the application's folder, its
 * file and the working folder agree with what the filesystem reports.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/application_folder.h"
#include "tests/support/test_system.h"

namespace zt::platform {
namespace {

struct LoadCase {
  std::string path;
  bool loads;
  // Null in the cases that do not load, where it is not read.
  const char* symbol;  // looked up when it loads
  bool hasSymbol;
};

TEST(DynamicLibrary, LoadsBySystemNameOrPathAndFindsSymbols) {
  const std::string math = zt::testing::kSystemMathLibrary;
  const std::vector<LoadCase> cases = {
      {math, true, "cos", true},
      {math, true, "no_such_symbol_here", false},
      {"/nonexistent/folder/libnothing.so", false, nullptr, false},
      {"/", false, nullptr, false},
      {"libzt_no_such_library.so", false, nullptr, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string loadError;
    DynamicLibrary library = DynamicLibrary::open(c.path, &loadError);
    EXPECT_EQ(library.isLoaded(), c.loads);
    // The error text is empty exactly when the load succeeded.
    EXPECT_EQ(loadError.empty(), c.loads) << loadError;
    if (c.loads) {
      EXPECT_EQ(library.symbol(c.symbol) != nullptr, c.hasSymbol);
    } else {
      // Asking an unloaded library for a symbol must give null, not crash.
      EXPECT_EQ(library.symbol("cos"), nullptr);
    }
  }
}

TEST(DynamicLibrary, MovesItsHandle) {
  DynamicLibrary first = DynamicLibrary::open(zt::testing::kSystemMathLibrary);
  ASSERT_TRUE(first.isLoaded());
  DynamicLibrary second = std::move(first);
  EXPECT_TRUE(second.isLoaded());
  EXPECT_NE(second.symbol("cos"), nullptr);
  DynamicLibrary third;
  third = std::move(second);
  EXPECT_TRUE(third.isLoaded());
  // Gives up the handle without unloading the library, so the object reports itself as not loaded.
  third.keepLoaded();
  EXPECT_FALSE(third.isLoaded());
}

TEST(ApplicationFolder, HoldsTheRunningExecutable) {
  const std::filesystem::path folder = applicationFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(applicationFile().parent_path(), folder);
  // Must match the name of the test executable; stem() drops an extension such as .exe.
  EXPECT_EQ(applicationFile().stem(), "platform_dynamic_library_test");
  EXPECT_TRUE(std::filesystem::exists(applicationFile()));
  EXPECT_EQ(workingFolder(), std::filesystem::current_path());
}

}  // namespace
}  // namespace zt::platform
