// Sequential field access for the result files: a writer that appends to a buffer and readers
// over a buffer or a stream. A reader stores a field only when it has read the whole of it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/byte_order.h"

namespace vrk {

// Where a reader takes its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // All n bytes or false (then nothing is promised about p).
  virtual bool Read(void* p, size_t n) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit MemorySource(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}
  bool Read(void* p, size_t n) override {
    if (n > size_ - pos_) return false;
    if (n) std::memcpy(p, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  size_t Position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::FILE* f) : f_(f) {}
  bool Read(void* p, size_t n) override { return f_ && std::fread(p, 1, n, f_) == n; }

 private:
  std::FILE* f_;
};

// Field visitors: one description of a record serves both directions.
struct FieldWriter {
  std::vector<uint8_t>& out;
  template <class T>
  bool Field(T& v) {
    static_assert(std::is_trivially_copyable_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    uint8_t b[4];
    if constexpr (sizeof(T) == 1) {
      b[0] = std::bit_cast<uint8_t>(v);
    } else if constexpr (sizeof(T) == 2) {
      le::PutU16(b, std::bit_cast<uint16_t>(v));
    } else {
      le::PutU32(b, std::bit_cast<uint32_t>(v));
    }
    out.insert(out.end(), b, b + sizeof(T));
    return true;
  }
  bool Bytes(uint8_t* p, size_t n) {
    out.insert(out.end(), p, p + n);
    return true;
  }
};

struct FieldReader {
  ByteSource& in;
  template <class T>
  bool Field(T& v) {
    static_assert(std::is_trivially_copyable_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    uint8_t b[4];
    if (!in.Read(b, sizeof(T))) return false;
    if constexpr (sizeof(T) == 1) {
      v = std::bit_cast<T>(b[0]);
    } else if constexpr (sizeof(T) == 2) {
      v = std::bit_cast<T>(le::GetU16(b));
    } else {
      v = std::bit_cast<T>(le::GetU32(b));
    }
    return true;
  }
  bool Bytes(uint8_t* p, size_t n) { return in.Read(p, n); }
};

template <class IO, class T>
bool Fields(IO& io, T* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!io.Field(p[i])) return false;
  return true;
}

// A text field of a fixed width: the bytes up to the first zero, at most the width.
inline std::string BoundedText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace vrk
