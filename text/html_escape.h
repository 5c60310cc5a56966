// Escaping for text placed in HTML element content or a quoted attribute value.
#pragma once

#include <string>
#include <string_view>

namespace zt::text {

// & < > " ' replaced by their character references; every other byte copied.
std::string htmlEscape(std::string_view text);

}  // namespace zt::text
