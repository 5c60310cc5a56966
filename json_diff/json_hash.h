// The structural hashes of node values. Pure functions, inline because they run for every
// value of documents of gigabytes; the constants and the mixing are fixed, because row
// matching and the node store depend on them bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace zt::json {

inline constexpr std::uint64_t kTrueHash = 0xBF58476D1CE4E5B9ull;
inline constexpr std::uint64_t kFalseHash = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kNullHash = 0x517CC1B727220A95ull;
inline constexpr std::uint64_t kStringSeed = 0xBB67AE8584CAA73Bull;
inline constexpr std::uint64_t kNumberSeed = 0x6A09E667F3BCC908ull;
inline constexpr std::uint64_t kArraySeed = 0x3C6EF372FE94F82Bull;
inline constexpr std::uint64_t kObjectSumSeed = 0xA54FF53A5F1D36F1ull;
inline constexpr std::uint64_t kObjectAccSeed = 0x510E527FADE682D1ull;
inline constexpr std::uint64_t kObjectKeySeed = 0x1F83D9ABFB41BD6Bull;
inline constexpr std::uint64_t kStreamSeed = 0x243F6A8885A308D3ull;
inline constexpr std::uint64_t kEmptyStreamHash = 0xE9E0033E3BADAF36ull;
inline constexpr std::uint64_t kRawNumberSeed = 0x5BE0CD19137E2179ull;
inline constexpr std::uint64_t kEntrySeed = 0xCBF29CE484222325ull;  // member entries in similarity

// Finaliser; never returns 0. Inline: it runs several times for every value of a document.
inline std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x == 0 ? 1 : x;
}
// FNV-1a over the bytes from the seed, finished with mix64(length ^ x).
inline std::uint64_t seededFnv(std::uint64_t seed, std::string_view bytes) {
  std::uint64_t x = seed;
  for (unsigned char byte : bytes) x = (x ^ byte) * 0x100000001B3ull;
  return mix64(static_cast<std::uint64_t>(bytes.size()) ^ x);
}

inline std::uint64_t stringHash(std::string_view decoded) { return seededFnv(kStringSeed, decoded); }
// bigInteger: the integer's 64-bit pattern is mixed in as well.
inline std::uint64_t numberHash(double value, bool bigInteger, std::uint64_t integerBits) {
  // +0 and -0 compare equal, so they must hash alike.
  const std::uint64_t bits = value == 0.0 ? 0 : std::bit_cast<std::uint64_t>(value);
  std::uint64_t h = mix64(bits ^ kNumberSeed);
  if (bigInteger) h = mix64(integerBits ^ h);
  return h;
}
// A number held only as its text (beyond 64-bit integers and finite doubles): one text,
// one value, so the text alone decides.
inline std::uint64_t rawNumberHash(std::string_view text) { return seededFnv(kRawNumberSeed, text); }
// The hash of a member key as ObjectHasher mixes it in; the same key always gives the same
// value, which lets a parser reuse it for keys that repeat.
inline std::uint64_t objectKeyHash(std::string_view decodedKey) { return seededFnv(kObjectKeySeed, decodedKey); }

// Accumulators, fed in member or element order.
struct ArrayHasher {
  std::uint64_t h = kArraySeed;
  std::uint64_t count = 0;
  void add(std::uint64_t elementHash) {
    h = mix64(h ^ mix64(count + elementHash + 1));
    ++count;
  }
  std::uint64_t finish() const { return mix64(h ^ count); }
};
struct ObjectHasher {
  std::uint64_t sum = kObjectSumSeed;
  std::uint64_t acc = kObjectAccSeed;
  std::uint64_t count = 0;
  void add(std::string_view decodedKey, std::uint64_t valueHash) { addKeyHash(objectKeyHash(decodedKey), valueHash); }
  // keyHash: objectKeyHash of the member's decoded key.
  void addKeyHash(std::uint64_t keyHash, std::uint64_t valueHash) {
    const std::uint64_t member = mix64(keyHash ^ mix64(valueHash));
    sum += member;
    acc ^= mix64(member + 0x9E3779B97F4A7C15ull);
    ++count;
  }
  std::uint64_t finish() const { return mix64(sum ^ count ^ mix64(acc)); }
};
struct StreamHasher {
  std::uint64_t f = kStreamSeed;
  std::uint64_t count = 0;
  void add(std::uint64_t recordHash) {
    f = mix64(f ^ mix64(recordHash + count + 1));
    ++count;
  }
  std::uint64_t finish() const { return mix64(f ^ count); }
};
inline std::uint64_t wrappedRootHash(std::uint64_t documentRootHash) {
  return mix64(mix64(documentRootHash + 1) ^ kStreamSeed);
}

}  // namespace zt::json
