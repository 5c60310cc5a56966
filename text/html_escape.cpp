/*
 * Escapes in one pass over the input, so the & of an added reference isn't escaped again: "<&"
 * gives "&lt;&amp;".
 */
#include "text/html_escape.h"

namespace zt::text {

std::string htmlEscape(std::string_view text) {
  std::string escaped;
  // A minimum: an escaped character takes four to six bytes.
  escaped.reserve(text.size());
  for (char character : text) {
    switch (character) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped.push_back(character);
    }
  }
  return escaped;
}

}  // namespace zt::text
