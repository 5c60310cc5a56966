// Decoding the escape sequences of a JSON string the way the parsing library does, without
// its string buffer: the decoded bytes go to a sink (a hash, or a text being built), so that
// a document's escaped strings need no memory of their own while it is parsed. The input is
// the raw text between the quotes, already checked by the parser for encoding and control
// characters; an invalid escape makes the decoding fail, as it fails the library's.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zt::json {

namespace escapes_detail {

// The value of four hex digits, or a value above 0xFFFF when one is not a hex digit.
inline std::uint32_t hexQuad(const char* digits) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = digits[i];
    std::uint32_t digit = 0x10000;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    if (digit > 0xF) return 0x10000;
    value = value * 16 + digit;
  }
  return value;
}

// UTF-8 bytes of a code point up to 0x10FFFF; returns their count.
inline int encodeUtf8(std::uint32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

}  // namespace escapes_detail

// Calls sink(pointer, length) with the decoded bytes, in order, in one or more pieces.
// Returns false at an invalid escape (unknown letter, bad hex, a high surrogate without
// its low half, a low surrogate on its own); the pieces given so far are then meaningless.
template <typename Sink>
bool decodeEscapes(std::string_view raw, Sink&& sink) {
  using escapes_detail::encodeUtf8;
  using escapes_detail::hexQuad;
  const char* at = raw.data();
  const char* const end = raw.data() + raw.size();
  while (at < end) {
    const char* backslash = static_cast<const char*>(std::memchr(at, '\\', static_cast<std::size_t>(end - at)));
    if (backslash == nullptr) {
      sink(at, static_cast<std::size_t>(end - at));
      return true;
    }
    if (backslash > at) sink(at, static_cast<std::size_t>(backslash - at));
    if (end - backslash < 2) return false;
    char decoded = 0;
    switch (backslash[1]) {
      case '"':
      case '\\':
      case '/':
        decoded = backslash[1];
        break;
      case 'b':
        decoded = '\b';
        break;
      case 'f':
        decoded = '\f';
        break;
      case 'n':
        decoded = '\n';
        break;
      case 'r':
        decoded = '\r';
        break;
      case 't':
        decoded = '\t';
        break;
      case 'u': {
        if (end - backslash < 6) return false;
        std::uint32_t codePoint = hexQuad(backslash + 2);
        at = backslash + 6;
        if (codePoint >= 0xD800 && codePoint < 0xDC00) {
          if (end - at < 6 || at[0] != '\\' || at[1] != 'u') return false;
          const std::uint32_t low = hexQuad(at + 2) - 0xDC00;
          if ((low >> 10) != 0) return false;
          codePoint = (((codePoint - 0xD800) << 10) | low) + 0x10000;
          at += 6;
        } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
          return false;
        } else if (codePoint > 0xFFFF) {
          return false;
        }
        char bytes[4];
        sink(bytes, static_cast<std::size_t>(encodeUtf8(codePoint, bytes)));
        continue;
      }
      default:
        return false;
    }
    sink(&decoded, 1);
    at = backslash + 2;
  }
  return true;
}

// The decoded text, or false when an escape is invalid.
inline bool decodeEscapes(std::string_view raw, std::string& out) {
  out.clear();
  return decodeEscapes(raw, [&](const char* bytes, std::size_t length) { out.append(bytes, length); });
}

}  // namespace zt::json
