/*
 * Checks, with tables of inputs and exact expected strings, how a window title follows from the
 * two compared paths. Path pairs first go straight to windowTitle, then pageSidesOf pulls a left
 * and a right path out of a page address, and last windowTitleForAddress joins both steps, with
 * the launch paths filling in for the first address. When either side is empty, the title is the
 * bare program name.
 */
#include "host/window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::app {
namespace {

TEST(WindowTitle, NamesBothSides) {
  struct Case {
    std::string left, right, title;
  };
  // A trailing slash is dropped before the last name is taken, so "/srv/old/" shows as "old",
  // while "/" has no name and stands for itself.
  const std::vector<Case> cases = {
      {"/data/shop_v1.db", "/data/shop_v2.db", "shop_v1.db \u2194 shop_v2.db \u2014 Zentrel"},
      {"/srv/old/", "/srv/new", "old \u2194 new \u2014 Zentrel"},
      // Equal names say which folder each comes from.
      {"/x/v1/shop.db", "/y/v2/shop.db", "v1/shop.db \u2194 v2/shop.db \u2014 Zentrel"},
      {"/shop.db", "/backup/shop.db", "/shop.db \u2194 backup/shop.db \u2014 Zentrel"},
      {"relative.json", "other.json", "relative.json \u2194 other.json \u2014 Zentrel"},
      {"/", "/mnt/", "/ \u2194 mnt \u2014 Zentrel"},
      {"/only/left.db", "", "Zentrel"},
      {"", "/only/right.db", "Zentrel"},
      {"", "", "Zentrel"},
  };
  for (const auto& c : cases) EXPECT_EQ(windowTitle({c.left, c.right}), c.title) << c.left << " | " << c.right;
}

TEST(WindowTitle, SidesFromThePageAddress) {
  struct Case {
    std::string address, left, right;
  };
  // The order of the parameters does not matter, the part after "#" is cut off, and a broken
  // escape such as "%ZZ" empties its own side while the other still decodes.
  const std::vector<Case> cases = {
      // As the pages write it (URLSearchParams): "+" for a space, escapes for the rest.
      {"zentrel://app/db.html?left=%2Fa+b%2Fshop_v1.db&right=%2Fc%2Fshop_v2.db", "/a b/shop_v1.db", "/c/shop_v2.db"},
      {"zentrel://app/data.html?from=desktop&right=%2Fr.json&left=%2Fl.json#row", "/l.json", "/r.json"},
      {"zentrel://app/text.html?left=%2Fplus%2B.txt&right=", "/plus+.txt", ""},
      {"zentrel://app/code.html?left=%ZZ&right=%2Fok", "", "/ok"},
      {"zentrel://app/index.html", "", ""},
      {"zentrel://app/db.html#left=%2Fnot-a-query", "", ""},
      {"zentrel://app/db.html?leftover=1&left", "", ""},
  };
  for (const auto& c : cases) {
    PageSides sides = pageSidesOf(c.address);
    EXPECT_EQ(sides.left, c.left) << c.address;
    EXPECT_EQ(sides.right, c.right) << c.address;
  }
}

TEST(WindowTitle, LaunchFilesNameTheFirstPageOnly) {
  const std::string first = "zentrel://app/db.html";
  const PageSides launch{"/d/shop_v1.db", "/d/shop_v2.db"};
  const std::string launchTitle = "shop_v1.db \u2194 shop_v2.db \u2014 Zentrel";
  EXPECT_EQ(windowTitleForAddress(first, first, launch), launchTitle);
  // The page then writes the sides into its address; a later page names its own.
  EXPECT_EQ(windowTitleForAddress(first + "?left=%2Fd%2Fshop_v1.db&right=%2Fd%2Fshop_v2.db", first, launch), launchTitle);
  // An address with its own sides differs from the first one, so its sides win over the launch
  // files.
  EXPECT_EQ(windowTitleForAddress("zentrel://app/db.html?left=%2Fa.db&right=%2Fb.db", first, launch),
            "a.db \u2194 b.db \u2014 Zentrel");
  EXPECT_EQ(windowTitleForAddress("zentrel://app/index.html", first, launch), "Zentrel");
}

}  // namespace
}  // namespace zt::app
