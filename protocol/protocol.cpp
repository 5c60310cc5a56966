/*
 * Builds the JSON text of replies and progress events, and repairs malformed UTF-8. Replies and
 * events share one serializer, so both have the same key order and handling of bad text.
 */
#include "protocol/protocol.h"

namespace zt {

std::string toReplyText(const Json& value) {
  // nlohmann's default object type is a std::map<std::string, ...>, whose order is the
  // byte order of the keys; error_handler_t::replace turns invalid UTF-8 into U+FFFD.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json makeErrorReply(const Json& id, std::string_view code, std::string_view message) {
  return Json{{"type", "error"},
              {"id", id},
              {"code", std::string(code)},
              {"message", std::string(message)}};
}

// An empty sink is allowed; the event is then not even serialized.
void emitProgress(const ProgressSink& sink, const Json& event) {
  if (sink) sink(toReplyText(event));
}

// Copies well-formed characters and puts one U+FFFD for each broken piece. The bytes E2 82 41 give
// one U+FFFD for the cut-off E2 82, then "A".
std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    unsigned char lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    size_t length = 0;
    // The second byte's range is narrowed for some leads: E0 and F0 would otherwise admit overlong
    // forms, and F4 code points above U+10FFFF.
    unsigned char lowSecond = 0x80, highSecond = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) lowSecond = 0xA0;
      if (lead == 0xED) highSecond = 0x9F;  // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) lowSecond = 0x90;
      if (lead == 0xF4) highSecond = 0x8F;
    }
    size_t valid = 0;
    if (length > 0) {
      valid = 1;
      while (valid < length && i + valid < size) {
        unsigned char next = bytes[i + valid];
        unsigned char low = valid == 1 ? lowSecond : 0x80;
        unsigned char high = valid == 1 ? highSecond : 0xBF;
        if (next < low || next > high) break;
        ++valid;
      }
    }
    if (length > 0 && valid == length) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out.append("\xEF\xBF\xBD");
      // Skips only the bytes that fitted, so the byte that broke the sequence is examined again as
      // a possible lead.
      i += valid > 0 ? valid : 1;
    }
  }
  return out;
}

}  // namespace zt
