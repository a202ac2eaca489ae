/*
 * Appends fields to one growing buffer; a field whose value is known only later can be appended
 * first, then overwritten at its offset before Take moves the buffer out.
 */
#pragma once
// Little-endian field-by-field writer for stored records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_order.h"

namespace vrk::chart {

class ByteWriter {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) { le::Append(b_, v); }
  void I16(int16_t v) { le::Append(b_, v); }
  void U32(uint32_t v) { le::Append(b_, v); }
  void I32(int32_t v) { le::Append(b_, v); }
  void Bytes(const uint8_t* p, size_t n) { b_.insert(b_.end(), p, p + n); }
  size_t Size() const { return b_.size(); }
  // The two bytes at this offset must already be appended, since patching never grows the buffer.
  void PatchU16(size_t at, uint16_t v) { le::PutU16(&b_[at], v); }
  void PatchU32(size_t at, uint32_t v) { le::PutU32(&b_[at], v); }
  std::vector<uint8_t> Take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace vrk::chart
