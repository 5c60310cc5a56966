// The main window's title: the names of the two sides being compared
// ("shop_v1.db ↔ shop_v2.db — Zentrel"), or "Zentrel" while there is no pair. The sides
// come from the page's address, which carries them in its query. Pure functions.
#pragma once

#include <string>

namespace zt::app {

inline constexpr const char* kAppTitle = "Zentrel";

struct PageSides {
  std::string left;
  std::string right;
};

// "left ↔ right — Zentrel" with each side's last path component (a folder's trailing "/"
// ignored); when both names are equal each keeps its parent folder's name too, as
// "v1/shop.db ↔ v2/shop.db — Zentrel". "Zentrel" unless both sides are given.
std::string windowTitle(const PageSides& sides);

// The "left" and "right" values of an address's query, form-decoded ("+" is a space); an
// empty one when it is missing or malformed.
PageSides pageSidesOf(const std::string& address);

// The title for the address the window shows: the sides it names; failing that, the
// launch files while the first page is shown (it names them in its address only later).
std::string windowTitleForAddress(const std::string& address, const std::string& firstAddress,
                                  const PageSides& launchSides);

}  // namespace zt::app
