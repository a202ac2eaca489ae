/*
 * Keeps a sequence of x/y points in fixed-size blocks. Each block holds a column in 4-byte form
 * while that reproduces the doubles bit for bit, and widens it to 8 bytes at the first value that
 * does not fit. Removal at the front advances head_ and frees whole blocks, whereas insertion and
 * erasure further in move the later points one by one.
 */
#include "chart/points.h"

#include <algorithm>
#include <limits>

namespace vrk::chart {

namespace {

// Comparing bits tells -0.0 from 0.0 and lets a NaN match itself; == does neither.
uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

}  // namespace

double PointStore::FromFloat(float f) {
  return std::bit_cast<uint32_t>(f) == kFloatMark ? std::bit_cast<double>(kBreakBits)
                                                  : static_cast<double>(f);
}

PointStore::Block::Block() : xk(new uint32_t[kBlock]()), yf(new float[kBlock]()) {}

void PointStore::Block::Set(size_t off, double x, double y) {
  if (!xd) {
    if (step == 0) {
      // Steps of the first x's last bit: every later x of the same sign and magnitude or
      // more is a whole number of them.
      if (std::isfinite(x) && x != 0) {
        // The first x stored sets the scale for the block. For 45000 the step is 2^-37, so 32-bit
        // offsets reach about 1/64 either side before the column widens. A first x of zero, or one
        // that is not finite, widens at once.
        base = x;
        step = std::ldexp(1.0, std::ilogb(x) - 52);
      }
      if (step == 0 || !std::isfinite(step)) WidenX();
    }
    if (!xd) {
      const double d = (x - base) / step;
      // The range test comes before the cast, which is undefined for values outside int32_t; NaN
      // fails it too.
      const bool whole = d >= std::numeric_limits<int32_t>::min() &&
                         d <= std::numeric_limits<int32_t>::max() && d == std::trunc(d);
      const auto k = static_cast<uint32_t>(whole ? static_cast<int32_t>(d) : 0);
      if (whole && Bits(XOf(k)) == Bits(x))
        xk[off] = k;
      else
        WidenX();
    }
  }
  // Tested again because the code above may just have widened the column without storing x.
  if (xd) xd[off] = x;

  if (!yd) {
    // 0.5 survives the trip through float and stays narrow, 0.1 does not and widens. A number
    // whose float equals kFloatMark must widen as well, or it would read back as a break.
    const float f = static_cast<float>(y);
    if (Bits(y) == kBreakBits)
      yf[off] = std::bit_cast<float>(kFloatMark);
    else if (std::bit_cast<uint32_t>(f) != kFloatMark && Bits(static_cast<double>(f)) == Bits(y))
      yf[off] = f;
    else
      WidenY();
  }
  if (yd) yd[off] = y;
}

void PointStore::Block::WidenX() {
  xd.reset(new double[kBlock]());
  // A zero step means no x was stored in narrow form, so there is nothing to carry over.
  if (step != 0)
    for (size_t j = 0; j < kBlock; ++j) xd[j] = XOf(xk[j]);
  xk.reset();
}

void PointStore::Block::WidenY() {
  yd.reset(new double[kBlock]());
  for (size_t j = 0; j < kBlock; ++j) yd[j] = FromFloat(yf[j]);
  yf.reset();
}

// Discards the contents and returns both columns to narrow form, so it may run only when no point
// in the block is still needed.
void PointStore::Block::Reset() {
  base = step = 0;
  if (xd) xd.reset(), xk.reset(new uint32_t[kBlock]());
  if (yd) yd.reset(), yf.reset(new float[kBlock]());
}

void PointStore::PushBack(double x, double y) {
  const size_t pos = head_ + size_;
  const size_t index = first_ + pos / kBlock;
  if (index == blocks_.size()) blocks_.push_back(std::make_unique<Block>());
  blocks_[index]->Set(pos % kBlock, x, y);
  ++size_;
}

void PointStore::Insert(size_t i, double x, double y) {
  if (i >= size_) {
    PushBack(x, y);
    return;
  }
  // Append a copy of the last point, then shift from the back so that no point is overwritten
  // before it has moved.
  PushBack(X(size_ - 1), Y(size_ - 1));
  for (size_t j = size_ - 2; j > i; --j) Set(j, X(j - 1), Y(j - 1));
  Set(i, x, y);
}

void PointStore::Erase(size_t i, size_t count) {
  if (i >= size_) return;
  count = std::min(count, size_ - i);
  if (i == 0) {
    PopFront(count);
    return;
  }
  // With count at least kBlock, the sources lie beyond the block being refilled, so resetting it
  // loses no point still to be moved.
  for (size_t j = i; j + count < size_; ++j) {
    const double x = X(j + count), y = Y(j + count);
    // A block written anew from its start (its old points all gone) takes the form its new
    // points allow.
    if (count >= kBlock && Offset(j) == 0) Slot(j).Reset();
    Set(j, x, y);
  }
  size_ -= count;
  DropEmptyTail();
}

void PointStore::PopFront(size_t count) {
  count = std::min(count, size_);
  head_ += count;
  size_ -= count;
  if (size_ == 0) {
    Clear();
    return;
  }
  // Wholly consumed blocks are freed but leave null slots before first_; head_ stays below kBlock.
  const size_t drop = head_ / kBlock;
  for (size_t j = 0; j < drop; ++j) blocks_[first_ + j].reset();
  first_ += drop;
  head_ %= kBlock;
  // The slots of dropped blocks are reclaimed once they outnumber those in use.
  if (first_ >= 64 && first_ * 2 >= blocks_.size()) {
    // With first_ at 64 this runs for up to 128 slots; with 200 it waits until first_ is 100,
    // which keeps pointer moves rare.
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(first_));
    first_ = 0;
  }
}

void PointStore::DropEmptyTail() {
  if (size_ == 0) {
    Clear();
    return;
  }
  const size_t used = first_ + (head_ + size_ + kBlock - 1) / kBlock;
  while (blocks_.size() > used) blocks_.pop_back();
}

void PointStore::Clear() {
  // Swapping with an empty vector also gives back the capacity, which clear() would keep.
  std::vector<std::unique_ptr<Block>>().swap(blocks_);
  first_ = head_ = size_ = 0;
}

void PointStore::Assign(const std::vector<double>& xs, const std::vector<double>& ys) {
  Clear();
  // Surplus values in the longer vector are ignored.
  const size_t n = std::min(xs.size(), ys.size());
  blocks_.reserve(n / kBlock + 1);
  for (size_t i = 0; i < n; ++i) PushBack(xs[i], ys[i]);
}

size_t PointStore::Bytes() const {
  size_t bytes = blocks_.capacity() * sizeof(blocks_[0]);
  // Slots before first_ are null and must not be dereferenced; their pointers are already counted
  // in the capacity.
  for (size_t j = first_; j < blocks_.size(); ++j) {
    const Block& b = *blocks_[j];
    bytes += sizeof(Block) + kBlock * ((b.xd ? 8 : 4) + (b.yd ? 8 : 4));
  }
  return bytes;
}

}  // namespace vrk::chart
