/*
 * Builds the index and data files of a result pair as byte vectors in memory. Bytes appends
 * little-endian values and returns itself, so a record is written as one chain, while MainBlock
 * patches values at fixed offsets of a zeroed block. DosPairBuilder takes each finished record,
 * notes where it starts in the data and appends it; the trailer goes in last, after the final
 * record.
 */
#pragma once

// Test-side writer of DOS-version result pairs, made from the format's tables alone (offsets
// and orders as the format lists them), never from the reader.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vrk::test {

class Bytes {
 public:
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Takes an int so that 0xFFFF and -1 both go in as FF FF; bits above the low 16 are dropped.
  Bytes& I16(int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Bytes& I32(int32_t v) {
    for (int k = 0; k < 4; ++k)
      b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return *this;
  }
  Bytes& F(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return I32(static_cast<int32_t>(u));
  }
  Bytes& Fill(size_t n, uint8_t v) {
    b.insert(b.end(), n, v);
    return *this;
  }
  Bytes& Raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // A text of full width gets no closing zero.
  Bytes& Text(const std::string& s, size_t width) {
    std::vector<uint8_t> t(width, 0);
    std::copy_n(s.begin(), s.size() < width ? s.size() : width, t.begin());
    return Raw(t);
  }
  size_t size() const { return b.size(); }
};

// M (152 bytes) with a float or an int16 put at an offset.
struct MainBlock {
  std::vector<uint8_t> m = std::vector<uint8_t>(152, 0);
  std::vector<uint8_t> a = std::vector<uint8_t>(16, 0);
  void F(int at, float v) { std::memcpy(&m[at], &v, 4); }
  void I16(int at, int v) {
    m[at] = static_cast<uint8_t>(v);
    m[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void I32(int at, int32_t v) { std::memcpy(&m[at], &v, 4); }
  void AF(int at, float v) { std::memcpy(&a[at], &v, 4); }
};

class DosPairBuilder {
 public:
  Bytes index, data;
  // The offset is the data size before the record is appended, so the first entry holds 0; an
  // entry is 4 + 2 + 2 + 4 = 12 bytes.
  void Add(int32_t timeMs, int code, uint16_t saveFlags, const Bytes& record) {
    index.I32(timeMs).I16(code).I16(saveFlags).I32(static_cast<int32_t>(data.size()));
    data.Raw(record.b);
  }
  void Trailer(int32_t magic, int32_t start, int ms, int zone, int dst,
               const std::vector<uint8_t>& comment866, int serial, int soft, int commutator) {
    data.I32(magic).I32(start).I16(ms).I16(zone).I16(dst);
    std::vector<uint8_t> c(32, 0);
    std::copy_n(comment866.begin(), comment866.size() < 32 ? comment866.size() : 32, c.begin());
    data.Raw(c).I16(serial).I16(soft).I16(0).U8(static_cast<uint8_t>(commutator));
  }
};

}  // namespace vrk::test
