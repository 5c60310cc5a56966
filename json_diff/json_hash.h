// The structural hashes of node values. Pure functions; the constants and the mixing are
// fixed, because row matching and the node store depend on them bit for bit.
#pragma once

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
inline constexpr std::uint64_t kEntrySeed = 0xCBF29CE484222325ull;  // member entries in similarity

// Finaliser; never returns 0.
std::uint64_t mix64(std::uint64_t x);
// FNV-1a over the bytes from the seed, finished with mix64(length ^ x).
std::uint64_t seededFnv(std::uint64_t seed, std::string_view bytes);

std::uint64_t stringHash(std::string_view decoded);
// bigInteger: the integer's 64-bit pattern is mixed in as well.
std::uint64_t numberHash(double value, bool bigInteger, std::uint64_t integerBits);

// Accumulators, fed in member or element order.
struct ArrayHasher {
  std::uint64_t h = kArraySeed;
  std::uint64_t count = 0;
  void add(std::uint64_t elementHash);
  std::uint64_t finish() const;
};
struct ObjectHasher {
  std::uint64_t sum = kObjectSumSeed;
  std::uint64_t acc = kObjectAccSeed;
  std::uint64_t count = 0;
  void add(std::string_view decodedKey, std::uint64_t valueHash);
  std::uint64_t finish() const;
};
struct StreamHasher {
  std::uint64_t f = kStreamSeed;
  std::uint64_t count = 0;
  void add(std::uint64_t recordHash);
  std::uint64_t finish() const;
};
std::uint64_t wrappedRootHash(std::uint64_t documentRootHash);

}  // namespace zt::json
