/*
 * Converts bytes to Base64 text and back through lookup tables built at compile time. Encoding
 * sizes the output first and fills it in place, 3 bytes to 4 characters; encodeBase64 is
 * appendBase64 on an empty string. Decoding gathers 6 bits per character and emits a byte once 8
 * are held.
 */
#include "fs_bridge/base64.h"

#include <array>
#include <cstdint>

namespace zt::fs {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers are negative, so they cannot collide with the values 0 to 63.
constexpr std::int8_t kSkip = -1;
constexpr std::int8_t kEnd = -2;

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table {};
  for (auto& value : table) value = kSkip;
  for (int index = 0; index < 64; ++index)
    table[static_cast<unsigned char>(kAlphabet[index])] = static_cast<std::int8_t>(index);
  table[static_cast<unsigned char>('=')] = kEnd;
  return table;
}

constexpr std::array<std::int8_t, 256> kDecodeTable = makeDecodeTable();

// The two characters for every 12-bit value: one lookup encodes half a group of 3 bytes.
constexpr std::array<std::array<char, 2>, 4096> makePairTable() {
  std::array<std::array<char, 2>, 4096> table {};
  // For example 0x4D6 is 1238: 1238 >> 6 is 19 and 1238 & 63 is 22, giving "TW".
  for (int value = 0; value < 4096; ++value) table[value] = {kAlphabet[value >> 6], kAlphabet[value & 63]};
  return table;
}

constexpr std::array<std::array<char, 2>, 4096> kPairs = makePairTable();

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  std::string text;
  appendBase64(text, bytes);
  return text;
}

void appendBase64(std::string& text, std::string_view bytes) {
  std::size_t start = text.size();
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, 0 bytes give 0.
  text.resize(start + (bytes.size() + 2) / 3 * 4);
  const auto* input = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t whole = bytes.size() / 3 * 3;
  char* output = text.data() + start;
  for (std::size_t position = 0; position < whole; position += 3) {
    std::uint32_t group =
        (std::uint32_t{input[position]} << 16) | (std::uint32_t{input[position + 1]} << 8) | input[position + 2];
    const char* high = kPairs[group >> 12].data();
    const char* low = kPairs[group & 0xFFF].data();
    output[0] = high[0];
    output[1] = high[1];
    output[2] = low[0];
    output[3] = low[1];
    output += 4;
  }
  std::size_t rest = bytes.size() - whole;
  if (rest > 0) {
    // One byte 0x4D gives the indexes 19 and 16, so "TQ==".
    std::uint32_t group = std::uint32_t{input[whole]} << 16;
    if (rest == 2) group |= std::uint32_t{input[whole + 1]} << 8;
    *output++ = kAlphabet[(group >> 18) & 63];
    *output++ = kAlphabet[(group >> 12) & 63];
    *output++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *output++ = '=';
  }
}

std::string decodeBase64(std::string_view text) {
  std::string bytes;
  // Enough for any input, so push_back never reallocates.
  bytes.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t buffer = 0;
  int bufferedBits = 0;
  for (char character : text) {
    std::int8_t value = kDecodeTable[static_cast<unsigned char>(character)];
    if (value == kEnd) break;
    if (value == kSkip) continue;
    // Bits already emitted drift off the top of the unsigned buffer; the mask below ignores them.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bufferedBits += 6;
    if (bufferedBits >= 8) {
      bufferedBits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bufferedBits) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace zt::fs
