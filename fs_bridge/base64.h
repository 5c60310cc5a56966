// Base64 with the standard RFC 4648 alphabet, as file contents cross the page channel.
// Encoding pads with "=" and never breaks lines. Decoding is lenient the way the pages
// rely on: characters outside the alphabet are skipped, the first "=" ends the data, and
// leftover bits short of a byte are dropped. Pure functions; no failure case.
#pragma once

#include <string>
#include <string_view>

namespace zt::fs {

std::string encodeBase64(std::string_view bytes);
// Appends the encoding to `text`, so a large payload can be written straight into a reply.
void appendBase64(std::string& text, std::string_view bytes);
std::string decodeBase64(std::string_view text);

}  // namespace zt::fs
