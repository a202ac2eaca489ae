#include "chart/points.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace vrk::chart {
namespace {

uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

// The store against two plain arrays: every coordinate must come back bit for bit.
struct Model {
  PointStore store;
  std::vector<double> xs, ys;
  void Check(const char* step) const {
    ASSERT_EQ(store.size(), xs.size()) << step;
    for (size_t i = 0; i < xs.size(); ++i) {
      ASSERT_EQ(Bits(store.X(i)), Bits(xs[i])) << step << " x " << i;
      ASSERT_EQ(Bits(store.Y(i)), Bits(ys[i])) << step << " y " << i;
    }
    size_t n = 0;
    store.ForEach(0, store.size(), [&](size_t i, double x, double y) {
      EXPECT_EQ(i, n++);
      EXPECT_EQ(Bits(x), Bits(xs[i])) << step << " x " << i;
      EXPECT_EQ(Bits(y), Bits(ys[i])) << step << " y " << i;
    });
    EXPECT_EQ(n, xs.size()) << step;
  }
};

TEST(PointStore, EveryValueComesBackExactly) {
  const double brk = std::bit_cast<double>(kBreakBits);
  const double other_nan = std::bit_cast<double>(0x7ff8'0000'0000'0001ULL);
  // Values that fit the compact form and values that make a block keep doubles, mixed.
  const std::vector<std::pair<double, double>> table = {
      {45000.5, -60.25f},      // a trend time and a value read from a float
      {45000.5000001, brk},    // a break
      {45000.6, -999},         // not measured
      {45000.6, 1.0 / 3},      // a y no float holds
      {45000.6 + 1e-9, 0.1f},  //
      {45100.0, -0.0},         // far beyond a block's reach of x; negative zero
      {0.0, other_nan},        // zero x; a NaN other than the break
      {-0.0, std::numeric_limits<double>::infinity()},
      {1e300, std::numeric_limits<double>::denorm_min()},
      {std::numeric_limits<double>::quiet_NaN(), 7},
      {5e-324, std::bit_cast<double>(uint64_t{std::bit_cast<uint32_t>(0.5f)})},
  };
  Model m;
  // The table at the start of a block, in its middle and across a block's end.
  for (size_t lead : {size_t{0}, size_t{100}, PointStore::kBlock - 3}) {
    m.store.Clear(), m.xs.clear(), m.ys.clear();
    for (size_t i = 0; i < lead; ++i) {
      m.store.PushBack(45000 + i / 86400.0, static_cast<float>(i * 0.1));
      m.xs.push_back(45000 + i / 86400.0), m.ys.push_back(static_cast<float>(i * 0.1));
    }
    for (auto [x, y] : table) {
      m.store.PushBack(x, y);
      m.xs.push_back(x), m.ys.push_back(y);
    }
    m.Check("pushed");
  }
  m.store.Set(2, 1.0 / 7, brk);
  m.xs[2] = 1.0 / 7, m.ys[2] = brk;
  m.Check("set");
}

// Trimming, appending, inserting and deleting in any mix keep the order and the values, and
// whole blocks of trimmed points are given back.
TEST(PointStore, OperationsMatchAPlainArray) {
  std::mt19937 rng(25);
  Model m;
  double t = 45000;
  auto next = [&] {
    t += (1 + rng() % 3) / 86400.0;
    const double y = rng() % 50 == 0   ? std::bit_cast<double>(kBreakBits)
                     : rng() % 40 == 0 ? std::sqrt(2.0 + rng() % 7)
                                       : static_cast<float>(std::sin(t * 1e3));
    return std::pair{t, y};
  };
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 700; ++i) {
      auto [x, y] = next();
      m.store.PushBack(x, y);
      m.xs.push_back(x), m.ys.push_back(y);
    }
    const size_t trim = rng() % 900;
    m.store.PopFront(trim);
    const size_t cut = std::min(trim, m.xs.size());
    m.xs.erase(m.xs.begin(), m.xs.begin() + cut), m.ys.erase(m.ys.begin(), m.ys.begin() + cut);
    if (!m.xs.empty() && round % 3 == 0) {
      const size_t at = rng() % m.xs.size();
      const double x = m.xs[at] - 1e-7, y = round * 0.5;
      m.store.Insert(at, x, y);
      m.xs.insert(m.xs.begin() + at, x), m.ys.insert(m.ys.begin() + at, y);
    }
    if (m.xs.size() > 2 && round % 4 == 1) {
      const size_t at = 1 + rng() % (m.xs.size() - 1);
      const size_t n = round % 8 == 1 ? 1 + rng() % 2000 : 1 + rng() % 5;
      m.store.Erase(at, n);
      const size_t end = std::min(m.xs.size(), at + n);
      m.xs.erase(m.xs.begin() + at, m.xs.begin() + end);
      m.ys.erase(m.ys.begin() + at, m.ys.begin() + end);
    }
    m.Check("round");
  }
  // A long trend of float values takes well under 12 bytes a point, and a trim gives it back.
  Model trend;
  for (int i = 0; i < 200000; ++i) trend.store.PushBack(45000 + i / 86400.0, float(i % 97));
  EXPECT_LT(trend.store.Bytes(), 200000 * 8.5);
  trend.store.PopFront(150000);
  EXPECT_LT(trend.store.Bytes(), 50000 * 8.5 + 400 * sizeof(void*) + 2 * PointStore::kBlock * 8);
  trend.store.PopFront(50000);
  EXPECT_EQ(trend.store.size(), 0u);
  EXPECT_EQ(trend.store.Bytes(), 0u);
}

}  // namespace
}  // namespace vrk::chart
