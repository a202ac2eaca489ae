/*
 * Stores and loads 32-bit integers and doubles as little-endian bytes by shifting, so the result
 * doesn't depend on the machine's byte order or on alignment.
 */
#pragma once
// Little-endian fields of the records configuration files store.
#include <cstdint>
#include <cstring>

namespace vrk::le {

inline void PutU32(uint8_t* p, uint32_t v) {
  // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, because shifting a promoted int by 24 could
  // reach its sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutI32(uint8_t* p, int32_t v) {
  PutU32(p, static_cast<uint32_t>(v));
}
inline int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(GetU32(p));
}
inline void PutF64(uint8_t* p, double v) {
  uint64_t u;
  // memcpy takes the bits of the double without breaking the aliasing rules; the low half is
  // stored first.
  std::memcpy(&u, &v, 8);
  PutU32(p, static_cast<uint32_t>(u));
  PutU32(p + 4, static_cast<uint32_t>(u >> 32));
}
inline double GetF64(const uint8_t* p) {
  const uint64_t u = static_cast<uint64_t>(GetU32(p)) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

}  // namespace vrk::le
