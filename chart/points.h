#pragma once
// The points of a chart series, stored compactly: in blocks of a fixed size, each x as a 32-bit
// step count from its block's first x (steps of the last bit of that x) and each y as a float,
// wherever that gives back the very same double; a block holding a value that does not fit
// keeps that coordinate as doubles. Appending and trimming the front cost constant time and
// free whole blocks; inserting or deleting inside moves the points after, as an array would.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vrk::chart {

// A quiet NaN no arithmetic produces: the mark of a point that breaks the line.
inline constexpr uint64_t kBreakBits = 0x7ff8'0000'0bad'0001ULL;

class PointStore {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  double X(size_t i) const { return At(i).X(Offset(i)); }
  double Y(size_t i) const { return At(i).Y(Offset(i)); }

  void PushBack(double x, double y);
  void Set(size_t i, double x, double y) { Slot(i).Set(Offset(i), x, y); }
  void Insert(size_t i, double x, double y);
  void Erase(size_t i, size_t count);
  void PopFront(size_t count);
  void Clear();
  void Assign(const std::vector<double>& xs, const std::vector<double>& ys);

  // Calls f(i, x, y) for the points from..to-1, a block at a time.
  template <class F>
  void ForEach(size_t from, size_t to, F&& f) const {
    while (from < to) {
      const Block& b = At(from);
      const size_t off = Offset(from), n = std::min(to - from, kBlock - off);
      if (b.xd && b.yd)
        for (size_t j = 0; j < n; ++j) f(from + j, b.xd[off + j], b.yd[off + j]);
      else if (b.xd)
        for (size_t j = 0; j < n; ++j) f(from + j, b.xd[off + j], FromFloat(b.yf[off + j]));
      else if (b.yd)
        for (size_t j = 0; j < n; ++j) f(from + j, b.XOf(b.xk[off + j]), b.yd[off + j]);
      else
        for (size_t j = 0; j < n; ++j) f(from + j, b.XOf(b.xk[off + j]), FromFloat(b.yf[off + j]));
      from += n;
    }
  }

  // Heap bytes held, blocks included.
  size_t Bytes() const;

  static constexpr size_t kBlock = 512;

 private:
  // The float a stored break (or any NaN of that pattern) is kept as; no other double maps to it.
  static constexpr uint32_t kFloatMark = 0x7fc0'0bad;
  static double FromFloat(float f);
  struct Block {
    double base = 0, step = 0;  // x = base + k * step; step 0: no x stored yet
    std::unique_ptr<uint32_t[]> xk;
    std::unique_ptr<double[]> xd;
    std::unique_ptr<float[]> yf;
    std::unique_ptr<double[]> yd;
    Block();
    double XOf(uint32_t k) const {
      return base + static_cast<double>(static_cast<int32_t>(k)) * step;
    }
    double X(size_t off) const { return xd ? xd[off] : XOf(xk[off]); }
    double Y(size_t off) const { return yd ? yd[off] : FromFloat(yf[off]); }
    void Set(size_t off, double x, double y);
    void WidenX();
    void WidenY();
    void Reset();  // back to compact, nothing stored
  };
  const Block& At(size_t i) const { return *blocks_[first_ + ((head_ + i) / kBlock)]; }
  Block& Slot(size_t i) { return *blocks_[first_ + ((head_ + i) / kBlock)]; }
  size_t Offset(size_t i) const { return (head_ + i) % kBlock; }
  void DropEmptyTail();

  // Blocks in use are those from first_ on; the points start head_ into the first of them.
  std::vector<std::unique_ptr<Block>> blocks_;
  size_t first_ = 0;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace vrk::chart
