// Little-endian field access for records stored or sent byte for byte. The one home of these
// helpers: every program and library takes them from here.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace vrk::le {

inline void PutU8(uint8_t* p, uint8_t v) {
  p[0] = v;
}
// Writes the low byte first by shifting, so the result is the same on any host and p needs no
// alignment; 0x1234 is stored as 34 12. The caller provides the two bytes.
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, then the high half two bytes on: 0x12345678 becomes 78 56 34 12.
inline void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, static_cast<uint16_t>(v));
  PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
// The cast keeps the two's complement bits, so -2 becomes 0xFFFE and is stored as FE FF.
inline void PutI16(uint8_t* p, int16_t v) {
  PutU16(p, static_cast<uint16_t>(v));
}
inline void PutI32(uint8_t* p, int32_t v) {
  PutU32(p, static_cast<uint32_t>(v));
}
// Stores the bit pattern, not a converted number: 1.0f is 0x3F800000, stored as 00 00 80 3F.
inline void PutF32(uint8_t* p, float v) {
  PutU32(p, std::bit_cast<uint32_t>(v));
}
inline void PutF64(uint8_t* p, double v) {
  PutU64(p, std::bit_cast<uint64_t>(v));
}

inline uint8_t GetU8(const uint8_t* p) {
  return p[0];
}
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  // The upper half is widened before the shift; as a uint16_t it would promote to int, and 0x8000
  // or more shifted by 16 would not fit.
  return static_cast<uint32_t>(GetU16(p)) | (static_cast<uint32_t>(GetU16(p + 2)) << 16);
}
inline uint64_t GetU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
inline int16_t GetI16(const uint8_t* p) {
  return static_cast<int16_t>(GetU16(p));
}
inline int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(GetU32(p));
}
inline float GetF32(const uint8_t* p) {
  return std::bit_cast<float>(GetU32(p));
}
inline double GetF64(const uint8_t* p) {
  return std::bit_cast<double>(GetU64(p));
}

// Overloads by field type, for records written field by field.
inline void Put(uint8_t* p, uint8_t v) {
  // The static type of v picks the overload and so the number of bytes written; a plain literal
  // such as 1 is an int and takes four.
  PutU8(p, v);
}
inline void Put(uint8_t* p, uint16_t v) {
  PutU16(p, v);
}
inline void Put(uint8_t* p, int16_t v) {
  PutI16(p, v);
}
inline void Put(uint8_t* p, uint32_t v) {
  PutU32(p, v);
}
inline void Put(uint8_t* p, int32_t v) {
  PutI32(p, v);
}
inline void Put(uint8_t* p, float v) {
  PutF32(p, v);
}
inline void Put(uint8_t* p, double v) {
  PutF64(p, v);
}
// v must have exactly the field's type, as a non-const reference accepts no conversion.
inline void Get(const uint8_t* p, uint8_t& v) {
  v = GetU8(p);
}
inline void Get(const uint8_t* p, uint16_t& v) {
  v = GetU16(p);
}
inline void Get(const uint8_t* p, int16_t& v) {
  v = GetI16(p);
}
inline void Get(const uint8_t* p, uint32_t& v) {
  v = GetU32(p);
}
inline void Get(const uint8_t* p, int32_t& v) {
  v = GetI32(p);
}
inline void Get(const uint8_t* p, float& v) {
  v = GetF32(p);
}
inline void Get(const uint8_t* p, double& v) {
  v = GetF64(p);
}

// Appends a field to a record being built.
template <class T>
void Append(std::vector<uint8_t>& out, T v) {
  // Put writes the width of the overload it resolves to, so T must be one of the types that has
  // its own.
  uint8_t b[sizeof(T)];
  Put(b, v);
  out.insert(out.end(), b, b + sizeof(T));
}

}  // namespace vrk::le
