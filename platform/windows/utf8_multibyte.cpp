// The program's narrow text is UTF-8, but libstdc++ on Windows turns a narrow string into
// a std::filesystem::path through the C library's mbrtowc, which in msvcrt's "C" locale
// maps each byte to one UTF-16 unit (Latin-1), while path::string() converts back as
// UTF-8: "é" would name a file "Ã©". msvcrt has no UTF-8 locale to switch to, so this
// mbrtowc, linked ahead of msvcrt's into every executable, decodes UTF-8. Characters
// beyond U+FFFF become their two UTF-16 units over two calls (the second unit waits in the
// conversion state), and a malformed byte becomes U+FFFD, so no path text ever fails to
// convert. mbrlen and mbsrtowcs share msvcrt's object with mbrtowc, so they are replaced
// too: a call of either (scanf makes one) would otherwise bring in msvcrt's mbrtowc beside
// this one.
#include <cwchar>

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

extern "C" std::size_t mbrtowc(wchar_t* out, const char* in, std::size_t available, std::mbstate_t* state) {
  static std::mbstate_t internalState = 0;
  if (state == nullptr) state = &internalState;
  if (in == nullptr) {
    *state = 0;
    return 0;
  }
  if (available == 0) return static_cast<std::size_t>(-2);
  if (*state != 0) {
    // The low surrogate of a four-byte character, whose last two bytes are still unread.
    if (available < 2) return static_cast<std::size_t>(-2);
    if (out != nullptr) *out = static_cast<wchar_t>(*state);
    *state = 0;
    return 2;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  const unsigned char lead = bytes[0];
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    if (out != nullptr) *out = static_cast<wchar_t>(lead);
    return lead == 0 ? 0 : 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  }
  std::size_t used = 1;
  while (length != 0 && used < length) {
    if (used >= available) return static_cast<std::size_t>(-2);
    if (!isContinuation(bytes[used])) break;
    code = (code << 6) | (bytes[used] & 0x3F);
    ++used;
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (length == 0 || used < length || overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    if (out != nullptr) *out = kReplacement;
    return 1;
  }
  if (code < 0x10000) {
    if (out != nullptr) *out = static_cast<wchar_t>(code);
    return length;
  }
  code -= 0x10000;
  if (out != nullptr) *out = static_cast<wchar_t>(0xD800 + (code >> 10));
  *state = static_cast<std::mbstate_t>(0xDC00 + (code & 0x3FF));
  return 2;
}

extern "C" std::size_t mbrlen(const char* in, std::size_t available, std::mbstate_t* state) {
  static std::mbstate_t internalState = 0;
  return mbrtowc(nullptr, in, available, state != nullptr ? state : &internalState);
}

extern "C" std::size_t mbsrtowcs(wchar_t* out, const char** in, std::size_t limit, std::mbstate_t* state) {
  static std::mbstate_t internalState = 0;
  if (state == nullptr) state = &internalState;
  std::size_t count = 0;
  const char* cursor = *in;
  while (out == nullptr || count < limit) {
    wchar_t unit = 0;
    // The text ends at its NUL, which mbrtowc never reads past.
    const std::size_t used = mbrtowc(&unit, cursor, static_cast<std::size_t>(-1) / 2, state);
    if (used == 0) {
      if (out != nullptr) {
        out[count] = 0;
        *in = nullptr;
      }
      return count;
    }
    if (out != nullptr) out[count] = unit;
    cursor += used;
    ++count;
  }
  *in = cursor;
  return count;
}
