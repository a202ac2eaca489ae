/*
 * Pins down the byte layout of the little-endian field functions for integers of one, two and four
 * bytes and for both floating types. Values pass through RoundTrip, which writes, reads back and
 * hands over the written bytes, and the tests compare those with bytes spelled out by hand. A
 * reader and writer that shared the same wrong order would still agree with each other, so the
 * literal bytes are what fix the order.
 */
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace vrk {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes v at an odd offset of a buffer filled with a marker, reads it back both ways (by the
// named function and by the overload) and returns the bytes it wrote; the bytes around stay.
template <class T>
Bytes RoundTrip(T v, T (*get)(const uint8_t*), void (*put)(uint8_t*, T)) {
  // One spare byte on each side shows a put that writes outside its field.
  uint8_t buf[sizeof(T) + 2];
  std::memset(buf, 0xA5, sizeof buf);
  put(buf + 1, v);
  EXPECT_EQ(buf[0], 0xA5);
  EXPECT_EQ(buf[sizeof(T) + 1], 0xA5);
  const T back = get(buf + 1);
  T viaOverload{};
  le::Get(buf + 1, viaOverload);
  uint8_t again[sizeof(T)];
  le::Put(again, v);
  EXPECT_EQ(std::memcmp(again, buf + 1, sizeof(T)), 0);
  // NaN is unequal to itself and -0.0 equals 0.0, so == would fail on the first and miss a lost
  // sign on the second.
  if constexpr (std::is_floating_point_v<T>) {
    EXPECT_EQ(std::memcmp(&back, &v, sizeof(T)), 0);  // NaN and -0 keep their bits
    EXPECT_EQ(std::memcmp(&viaOverload, &v, sizeof(T)), 0);
  } else {
    EXPECT_EQ(back, v);
    EXPECT_EQ(viaOverload, v);
  }
  return Bytes(buf + 1, buf + 1 + sizeof(T));
}

TEST(ByteOrder, FieldsAreLittleEndianWhateverTheHost) {
  // The type is named because the literal 0xFE is an int and would clash with the uint8_t
  // signatures in deduction.
  EXPECT_EQ(RoundTrip<uint8_t>(0xFE, le::GetU8, le::PutU8), (Bytes{0xFE}));
  struct U16Case {
    uint16_t v;
    Bytes bytes;
  };
  for (const U16Case& c : {U16Case{0x1234, {0x34, 0x12}}, U16Case{0xFF00, {0x00, 0xFF}}})
    EXPECT_EQ(RoundTrip(c.v, le::GetU16, le::PutU16), c.bytes) << c.v;
  struct I16Case {
    int16_t v;
    Bytes bytes;
  };
  for (const I16Case& c :
       {I16Case{-2, {0xFE, 0xFF}}, I16Case{-32768, {0x00, 0x80}}, I16Case{326, {0x46, 0x01}}})
    EXPECT_EQ(RoundTrip(c.v, le::GetI16, le::PutI16), c.bytes) << c.v;
  struct U32Case {
    uint32_t v;
    Bytes bytes;
  };
  for (const U32Case& c :
       {U32Case{0x12345678, {0x78, 0x56, 0x34, 0x12}}, U32Case{0x80000001, {1, 0, 0, 0x80}}})
    EXPECT_EQ(RoundTrip(c.v, le::GetU32, le::PutU32), c.bytes) << c.v;
  struct I32Case {
    int32_t v;
    Bytes bytes;
  };
  // 2073600 is 0x001FA400, so its lowest byte 0x00 comes first and its top byte 0x00 last.
  for (const I32Case& c :
       {I32Case{-1, {0xFF, 0xFF, 0xFF, 0xFF}}, I32Case{2073600, {0x00, 0xA4, 0x1F, 0x00}},
        I32Case{std::numeric_limits<int32_t>::min(), {0, 0, 0, 0x80}}})
    EXPECT_EQ(RoundTrip(c.v, le::GetI32, le::PutI32), c.bytes) << c.v;
  struct F32Case {
    float v;
    Bytes bytes;
  };
  for (const F32Case& c :
       {F32Case{1.0f, {0x00, 0x00, 0x80, 0x3F}}, F32Case{-13.0f, {0x00, 0x00, 0x50, 0xC1}},
        F32Case{-0.0f, {0, 0, 0, 0x80}},
        F32Case{std::numeric_limits<float>::quiet_NaN(), {0, 0, 0xC0, 0x7F}}})
    EXPECT_EQ(RoundTrip(c.v, le::GetF32, le::PutF32), c.bytes) << c.v;
  struct F64Case {
    double v;
    Bytes bytes;
  };
  for (const F64Case& c : {F64Case{1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
                           F64Case{-999.0, {0, 0, 0, 0, 0, 0x38, 0x8F, 0xC0}},
                           F64Case{0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}}})
    EXPECT_EQ(RoundTrip(c.v, le::GetF64, le::PutF64), c.bytes) << c.v;
}

TEST(ByteOrder, AppendAddsOneFieldAtTheEnd) {
  // The byte already there must survive. The argument's type picks the field width: a bare 0x0102
  // would be an int and take four bytes instead of two.
  Bytes out{0xAA};
  le::Append(out, uint16_t{0x0102});
  le::Append(out, int32_t{-2});
  le::Append(out, 1.0f);
  EXPECT_EQ(out, (Bytes{0xAA, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F}));
}

}  // namespace
}  // namespace vrk
