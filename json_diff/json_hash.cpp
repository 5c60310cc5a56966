/*
 * Turns JSON values into 64-bit hashes from the bottom up: strings and numbers are hashed
 * directly, and containers feed the hashes of their contents to an accumulator whose finish() also
 * mixes in the count. Arrays and streams chain each hash onto the last, so order matters. Objects
 * combine members by addition and XOR, so {"a":1,"b":2} and {"b":2,"a":1} hash alike.
 */
#include "json_diff/json_hash.h"

#include <bit>

namespace zt::json {

std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x == 0 ? 1 : x;
}

std::uint64_t seededFnv(std::uint64_t seed, std::string_view bytes) {
  std::uint64_t x = seed;
  for (unsigned char byte : bytes) x = (x ^ byte) * 0x100000001B3ull;
  return mix64(static_cast<std::uint64_t>(bytes.size()) ^ x);
}

std::uint64_t stringHash(std::string_view decoded) { return seededFnv(kStringSeed, decoded); }

std::uint64_t numberHash(double value, bool bigInteger, std::uint64_t integerBits) {
  // +0 and -0 compare equal, so they must hash alike.
  std::uint64_t bits = value == 0.0 ? 0 : std::bit_cast<std::uint64_t>(value);
  std::uint64_t h = mix64(bits ^ kNumberSeed);
  // Large integers can share a double: 9007199254740995 and 9007199254740996 both round to the
  // latter, and only their integer bits tell them apart.
  if (bigInteger) h = mix64(integerBits ^ h);
  return h;
}

void ArrayHasher::add(std::uint64_t elementHash) {
  h = mix64(h ^ mix64(count + elementHash + 1));
  ++count;
}
std::uint64_t ArrayHasher::finish() const { return mix64(h ^ count); }

void ObjectHasher::add(std::string_view decodedKey, std::uint64_t valueHash) {
  std::uint64_t member = mix64(seededFnv(kObjectKeySeed, decodedKey) ^ mix64(valueHash));
  sum += member;
  acc ^= mix64(member + 0x9E3779B97F4A7C15ull);
  ++count;
}
std::uint64_t ObjectHasher::finish() const { return mix64(sum ^ count ^ mix64(acc)); }

void StreamHasher::add(std::uint64_t recordHash) {
  f = mix64(f ^ mix64(recordHash + count + 1));
  ++count;
}
std::uint64_t StreamHasher::finish() const { return mix64(f ^ count); }

std::uint64_t wrappedRootHash(std::uint64_t documentRootHash) {
  return mix64(mix64(documentRootHash + 1) ^ kStreamSeed);
}

}  // namespace zt::json
