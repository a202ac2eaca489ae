#include "link/dsp/fft.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "link/dsp/vector_kernels.h"

// The butterflies are written with GCC vector types of four complex values (eight in the passes
// after the first where 512-bit vectors are there). No fused multiply-add on purpose (the file
// is built without contraction): it rounds the two products of a complex multiplication
// differently, and a real input would no longer give an exactly conjugate-symmetric result (the
// two-signal transform of the DOS programs relies on it).

namespace vrk {
namespace {

// Twiddles exp(2 pi i m / L) for every stage length L = 2, 4, ... kMaxTable. Computed once in
// double, so they are at least as accurate as the classic double recurrence.
constexpr int kMaxTable = 8192;
constexpr int kMaxLog = 13;

struct Twiddles {
  // Stage h = L/2 starts at 2 (h - 1) and holds (c, c) and (-s, s) for each m < h, the layout
  // of one complex product per pair of floats.
  std::vector<float> vre, vim;
  // vim for the other sign (the conjugate twiddles).
  std::vector<float> vimNeg;
  // Swap pairs of the bit-reversal permutation for n = 2^k, k = 0..kMaxLog.
  std::vector<std::pair<int, int>> swaps[kMaxLog + 1];
  // For n = 2^k >= 16: the k - 4 bits of g reversed, for each group g of 16 outputs of the
  // first pass (its inputs lie at that index plus multiples of n / 16).
  std::vector<uint16_t> groups[kMaxLog + 1];
  // Real-input pass for n complex values (2n real), n = 2^k: the double recurrence of the
  // classic form (theta = pi / n) run once, w_i for i = 2 .. n/2 stored from index n/2 - 1 on
  // (padded so that the last four-value load stays inside).
  std::vector<float> realRe, realIm;
  Twiddles()
      : vre(2 * kMaxTable),
        vim(2 * kMaxTable),
        vimNeg(2 * kMaxTable),
        realRe(kMaxTable + 8),
        realIm(kMaxTable + 8) {
    for (int k = 1; k <= kMaxLog; ++k) {
      const int n = 1 << k;
      for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < k; ++b) r |= ((i >> b) & 1) << (k - 1 - b);
        if (r > i) swaps[k].emplace_back(i, r);
      }
      for (int g = 0; k >= 4 && g < n / 16; ++g) {
        int r = 0;
        for (int b = 0; b < k - 4; ++b) r |= ((g >> b) & 1) << (k - 5 - b);
        groups[k].push_back(static_cast<uint16_t>(r));
      }
    }
    for (int len = 2; len <= kMaxTable; len *= 2) {
      const int half = len / 2;
      for (int m = 0; m < half; ++m) {
        const double a = 6.28318530717958647692 * m / len;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        vre[2 * (half - 1) + 2 * m] = vre[2 * (half - 1) + 2 * m + 1] = c;
        vim[2 * (half - 1) + 2 * m] = -s;
        vim[2 * (half - 1) + 2 * m + 1] = s;
        vimNeg[2 * (half - 1) + 2 * m] = s;
        vimNeg[2 * (half - 1) + 2 * m + 1] = -s;
      }
    }
    for (int n = 4; n <= kMaxTable; n *= 2) {
      const double theta = 3.141592653589793 / n;
      const double s = std::sin(0.5 * theta);
      const double wpr = -2.0 * s * s, wpi = std::sin(theta);
      double wr = 1.0 + wpr, wi = wpi;
      for (int i = 2; i <= n / 2; ++i) {
        realRe[n / 2 - 1 + i - 2] = static_cast<float>(wr);
        realIm[n / 2 - 1 + i - 2] = static_cast<float>(wi);
        const double t = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + t * wpi + wi;
      }
    }
  }
};

const Twiddles& Table() {
  static const Twiddles t;
  return t;
}

// Four complex values (re, im, ...) per vector.
typedef VecF8 V8;
typedef double D4 __attribute__((vector_size(32)));

VRK_DSP_INLINE V8 Swap(const V8& v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}
#ifdef VRK_DSP_WIDE
// Eight complex values per vector, for the passes after the first where 512-bit vectors are
// there; the same operations on each value as with four.
typedef float V16 __attribute__((vector_size(64)));

VRK_DSP_INLINE V16 Swap(const V16& v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}
#endif

// (x, y, x, y, ...)
template <class V>
VRK_DSP_INLINE V Pairs(float x, float y) {
  V v;
  for (unsigned i = 0; i < sizeof v / sizeof(float); i += 2) {
    v[i] = x;
    v[i + 1] = y;
  }
  return v;
}
// t * b for each pair, with t given as (c, c) and (-s, s).
template <class V>
VRK_DSP_INLINE V Mul(const V& tr, const V& ti, const V& b) {
  return tr * b + ti * Swap(b);
}

void BitReverse(float* d, int n) {
  int j = 0;
  for (int i = 0; i < n; ++i) {
    if (j > i) {
      std::swap(d[2 * i], d[2 * j]);
      std::swap(d[2 * i + 1], d[2 * j + 1]);
    }
    int m = n >> 1;
    while (m >= 1 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
}

// Stages beyond the table: the double-precision recurrence.
void StageRecurrence(float* d, int n, int half, int sign) {
  const double theta = 6.28318530717959 / (sign * 2.0 * half);
  const double s = std::sin(0.5 * theta);
  const double wpr = -2.0 * s * s, wpi = std::sin(theta);
  double wr = 1.0, wi = 0.0;
  for (int m = 0; m < half; ++m) {
    const float fr = static_cast<float>(wr), fi = static_cast<float>(wi);
    for (int i = m; i < n; i += 2 * half) {
      const int j = i + half;
      const float tr = fr * d[2 * j] - fi * d[2 * j + 1];
      const float ti = fr * d[2 * j + 1] + fi * d[2 * j];
      d[2 * j] = d[2 * i] - tr;
      d[2 * j + 1] = d[2 * i + 1] - ti;
      d[2 * i] += tr;
      d[2 * i + 1] += ti;
    }
    const double t = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + t * wpi + wi;
  }
}

// Radix-2 stages on a scalar path, for the short transforms the vector passes do not cover.
void SmallStages(float* d, int n, int half, float sg) {
  const Twiddles& tw = Table();
  for (; half < n; half *= 2) {
    const float* wr = &tw.vre[2 * (half - 1)];
    const float* wi = &tw.vim[2 * (half - 1)];
    for (int base = 0; base < n; base += 2 * half) {
      for (int m = 0; m < half; ++m) {
        float* a = d + 2 * (base + m);
        float* b = a + 2 * half;
        const float c = wr[2 * m], s = sg * wi[2 * m + 1];
        const float tr = c * b[0] - s * b[1], ti = c * b[1] + s * b[0];
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] += tr;
        a[1] += ti;
      }
    }
  }
}

// Two radix-2 stages (lengths 2h and 4h) in one pass over the data, four butterflies per vector
// (h >= 4); the arithmetic is that of the two stages, with the quarter-turn twiddle applied
// exactly.
template <class V>
VRK_DSP_INLINE void RadixFourPass(const float* src, float* dst, int n, int half, float sg,
                                  const float* vre, const float* vim) {
  const V jv = Pairs<V>(-sg, sg);
  const float* w1r = vre + 2 * (half - 1);
  const float* w1i = vim + 2 * (half - 1);
  const float* w2r = vre + 2 * (2 * half - 1);
  const float* w2i = vim + 2 * (2 * half - 1);
  constexpr int kFloats = sizeof(V) / sizeof(float);
  for (int base = 0; base < n; base += 4 * half) {
    const float* a = src + 2 * base;
    const float* b = a + 2 * half;
    const float* c = b + 2 * half;
    const float* e = c + 2 * half;
    float* ao = dst + 2 * base;
    float* bo = ao + 2 * half;
    float* co = bo + 2 * half;
    float* eo = co + 2 * half;
    for (int m = 0; m < 2 * half; m += kFloats) {
      const V t1r = LoadAs<V>(w1r + m), t1i = LoadAs<V>(w1i + m);
      const V t2r = LoadAs<V>(w2r + m), t2i = LoadAs<V>(w2i + m);
      const V av = LoadAs<V>(a + m), cv = LoadAs<V>(c + m);
      const V bv = Mul(t1r, t1i, LoadAs<V>(b + m));
      const V ev = Mul(t1r, t1i, LoadAs<V>(e + m));
      const V p0 = av + bv, p1 = av - bv, q0 = cv + ev, q1 = cv - ev;
      // Second stage: W^m on (p0, q0), W^(m+h) = W^m * (sign i) on (p1, q1).
      const V u0 = Mul(t2r, t2i, q0);
      const V u1 = Swap(Mul(t2r, t2i, q1)) * jv;
      StoreVec(ao + m, p0 + u0);
      StoreVec(co + m, p0 - u0);
      StoreVec(bo + m, p1 + u1);
      StoreVec(eo + m, p1 - u1);
    }
  }
}

// Three radix-2 stages (lengths 2h, 4h and 8h) in one pass over the data, four butterflies per
// vector (h >= 4). Every twiddle comes from the table of its stage.
template <class V>
VRK_DSP_INLINE void RadixEightPass(const float* src, float* dst, int n, int half, const float* vre,
                                   const float* vim) {
  const float* w1r = vre + 2 * (half - 1);
  const float* w1i = vim + 2 * (half - 1);
  const float* w2r = vre + 2 * (2 * half - 1);
  const float* w2i = vim + 2 * (2 * half - 1);
  const float* w3r = vre + 2 * (4 * half - 1);
  const float* w3i = vim + 2 * (4 * half - 1);
  const int h2 = 2 * half;  // floats between the eight inputs
  constexpr int kFloats = sizeof(V) / sizeof(float);
  for (int base = 0; base < n; base += 8 * half) {
    const float* a = src + 2 * base;
    float* o = dst + 2 * base;
    for (int m = 0; m < h2; m += kFloats) {
      V x[8];
      for (int j = 0; j < 8; ++j) x[j] = LoadAs<V>(a + m + j * h2);
      const V t1r = LoadAs<V>(w1r + m), t1i = LoadAs<V>(w1i + m);
      for (int j = 0; j < 8; j += 2) {
        const V t = Mul(t1r, t1i, x[j + 1]);
        x[j + 1] = x[j] - t;
        x[j] = x[j] + t;
      }
      for (int q = 0; q < 2; ++q) {
        const V tr = LoadAs<V>(w2r + m + q * h2), ti = LoadAs<V>(w2i + m + q * h2);
        for (int j = q; j < 8; j += 4) {
          const V t = Mul(tr, ti, x[j + 2]);
          x[j + 2] = x[j] - t;
          x[j] = x[j] + t;
        }
      }
      for (int q = 0; q < 4; ++q) {
        const V t = Mul(LoadAs<V>(w3r + m + q * h2), LoadAs<V>(w3i + m + q * h2), x[q + 4]);
        StoreVec(o + m + (q + 4) * h2, x[q] - t);
        StoreVec(o + m + q * h2, x[q] + t);
      }
    }
  }
}

// One radix-2 stage of length 2h (h >= 4), four butterflies per vector.
template <class V>
VRK_DSP_INLINE void RadixTwoPass(const float* src, float* dst, int n, int half, const float* vre,
                                 const float* vim) {
  const float* wr = vre + 2 * (half - 1);
  const float* wi = vim + 2 * (half - 1);
  constexpr int kFloats = sizeof(V) / sizeof(float);
  for (int base = 0; base < n; base += 2 * half) {
    const float* a = src + 2 * base;
    const float* b = a + 2 * half;
    float* ao = dst + 2 * base;
    float* bo = ao + 2 * half;
    for (int m = 0; m < 2 * half; m += kFloats) {
      const V t = Mul(LoadAs<V>(wr + m), LoadAs<V>(wi + m), LoadAs<V>(b + m));
      const V av = LoadAs<V>(a + m);
      StoreVec(ao + m, av + t);
      StoreVec(bo + m, av - t);
    }
  }
}

// Four complex values from four places.
VRK_DSP_INLINE V8 Gather(const float* a, const float* b, const float* c, const float* e) {
  double x[4];
  std::memcpy(&x[0], a, 8);
  std::memcpy(&x[1], b, 8);
  std::memcpy(&x[2], c, 8);
  std::memcpy(&x[3], e, 8);
  const D4 v = {x[0], x[1], x[2], x[3]};
  V8 r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}

// Lengths 2 and 4 inside each vector of four complex values, then lengths 8 and 16 across four
// such vectors, in one pass over the data (n >= 16).
// With kGather the pass reads its inputs from src in bit-reversed order (rev: the reversed
// group indexes) and writes dst in natural order, so no separate permutation is needed.
template <bool kGather>
VRK_DSP_INLINE void FirstPass(const float* src, float* dst, int n, const uint16_t* rev, float sg,
                              const float* vre, const float* vim) {
  const int st = 2 * (n / 16);  // floats between the inputs of a group
  const V8 jv = {-sg, sg, -sg, sg, -sg, sg, -sg, sg};
  const V8 pm = {1, 1, -1, -1, 1, 1, -1, -1};
  const V8 qj = {1, 1, -sg, sg, 1, 1, -sg, sg};
  const V8 lohi = {1, 1, 1, 1, -1, -1, -1, -1};
  const V8 t1r = Load8(vre + 2 * 3), t1i = Load8(vim + 2 * 3);
  const V8 t2r = Load8(vre + 2 * 7), t2i = Load8(vim + 2 * 7);
  for (int base = 0; base < 2 * n; base += 32) {
    V8 in[4];
    if constexpr (kGather) {
      // Output t of the group comes from input rev(g) + (n/16) rev4(t).
      const float* s = src + 2 * rev[base / 32];
      in[0] = Gather(s, s + 8 * st, s + 4 * st, s + 12 * st);
      in[1] = Gather(s + 2 * st, s + 10 * st, s + 6 * st, s + 14 * st);
      in[2] = Gather(s + st, s + 9 * st, s + 5 * st, s + 13 * st);
      in[3] = Gather(s + 3 * st, s + 11 * st, s + 7 * st, s + 15 * st);
    } else {
      for (int g = 0; g < 4; ++g) in[g] = Load8(src + base + 8 * g);
    }
    V8 x[4];
    for (int g = 0; g < 4; ++g) {
      const V8 v = in[g];
      // Length 2: (x0 + x1, x0 - x1, x2 + x3, x2 - x3).
      const V8 l = __builtin_shufflevector(v, v, 0, 1, 0, 1, 4, 5, 4, 5);
      const V8 r = __builtin_shufflevector(v, v, 2, 3, 2, 3, 6, 7, 6, 7);
      const V8 p = l + r * pm;
      // Length 4: twiddles 1 and sign i on the upper pair.
      const V8 lo = __builtin_shufflevector(p, p, 0, 1, 2, 3, 0, 1, 2, 3);
      const V8 hi = __builtin_shufflevector(p, p, 4, 5, 7, 6, 4, 5, 7, 6) * qj;
      x[g] = lo + hi * lohi;
    }
    // Lengths 8 and 16, as in the two-stage pass with h = 4.
    const V8 bv = Mul(t1r, t1i, x[1]);
    const V8 ev = Mul(t1r, t1i, x[3]);
    const V8 p0 = x[0] + bv, p1 = x[0] - bv, q0 = x[2] + ev, q1 = x[2] - ev;
    const V8 u0 = Mul(t2r, t2i, q0);
    const V8 u1 = Swap(Mul(t2r, t2i, q1)) * jv;
    StoreVec(dst + base, p0 + u0);
    StoreVec(dst + base + 16, p0 - u0);
    StoreVec(dst + base + 8, p1 + u1);
    StoreVec(dst + base + 24, p1 - u1);
  }
}

// A twiddle applied to all four values of a vector alike.
struct Rot {
  V8 re, im;
};
VRK_DSP_INLINE Rot RotOf(const float* vre, const float* vim, int half, int m) {
  const float c = vre[2 * (half - 1) + 2 * m];
  const float ns = vim[2 * (half - 1) + 2 * m], s = vim[2 * (half - 1) + 2 * m + 1];
  return {Splat8(c), V8{ns, s, ns, s, ns, s, ns, s}};
}

// One radix-2 butterfly on whole vectors: (a, b) := (a + w b, a - w b).
VRK_DSP_INLINE void Bfly(V8& a, V8& b) {
  const V8 t = b;
  b = a - t;
  a = a + t;
}
VRK_DSP_INLINE void Bfly(V8& a, V8& b, const Rot& w) {
  const V8 t = Mul(w.re, w.im, b);
  b = a - t;
  a = a + t;
}
VRK_DSP_INLINE void BflyJ(V8& a, V8& b, const V8& jv) {
  const V8 t = Swap(b) * jv;
  b = a - t;
  a = a + t;
}

// The first four stages for n >= 64 with the bit-reversal folded in. Group g (16 outputs at
// 16 g) transforms the inputs rev(g) + (n/16) j, j = 0..15; four groups whose rev(g) follow
// each other take one lane each of 16 contiguous loads, so the stages run across vectors with
// the same twiddle in every lane, and a 4 x 4 transpose of complex values puts each group's
// outputs in place.
VRK_DSP_INLINE void FirstPassLanes(const float* src, float* dst, int n, const uint16_t* rev,
                                   float sg, const float* vre, const float* vim) {
  const int st = 2 * (n / 16);
  const int lane = 2 * (n / 4);  // between the outputs of groups rev2(q) apart
  const V8 jv = {-sg, sg, -sg, sg, -sg, sg, -sg, sg};
  const Rot w8[2] = {RotOf(vre, vim, 4, 1), RotOf(vre, vim, 4, 3)};
  Rot w16[8];
  for (int m = 1; m < 8; ++m) w16[m] = RotOf(vre, vim, 8, m);
  // Position p of the block holds input rev4(p).
  static constexpr int kRev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int r = 0; r < n / 16; r += 4) {
    V8 p[16];
    for (int i = 0; i < 16; ++i) p[i] = Load8(src + 2 * r + kRev4[i] * st);
    for (int b = 0; b < 16; b += 4) {
      Bfly(p[b], p[b + 1]);
      Bfly(p[b + 2], p[b + 3]);
      Bfly(p[b], p[b + 2]);
      BflyJ(p[b + 1], p[b + 3], jv);
    }
    for (int b = 0; b < 16; b += 8) {
      Bfly(p[b], p[b + 4]);
      Bfly(p[b + 1], p[b + 5], w8[0]);
      BflyJ(p[b + 2], p[b + 6], jv);
      Bfly(p[b + 3], p[b + 7], w8[1]);
    }
    Bfly(p[0], p[8]);
    for (int m = 1; m < 8; ++m) {
      if (m == 4) {
        BflyJ(p[4], p[12], jv);
      } else {
        Bfly(p[m], p[m + 8], w16[m]);
      }
    }
    float* out = dst + 32 * rev[r];
    for (int a = 0; a < 16; a += 4) {
      D4 v[4];
      std::memcpy(&v, &p[a], sizeof v);
      const D4 t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 2, 6);
      const D4 t1 = __builtin_shufflevector(v[0], v[1], 1, 5, 3, 7);
      const D4 t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 2, 6);
      const D4 t3 = __builtin_shufflevector(v[2], v[3], 1, 5, 3, 7);
      const D4 o[4] = {
          __builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
          __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
      // Lane q belongs to the group rev(r + q) = rev(r) + rev2(q) n / 64.
      std::memcpy(out + 2 * a, &o[0], 32);
      std::memcpy(out + lane + 2 * a, &o[2], 32);
      std::memcpy(out + 2 * lane + 2 * a, &o[1], 32);
      std::memcpy(out + 3 * lane + 2 * a, &o[3], 32);
    }
  }
}

// In place, after the bit-reversal permutation: for the sizes beyond the twiddle table.
VRK_DSP_CLONES void Butterflies(float* d, int n, int sign) {
  const Twiddles& tw = Table();
  const float sg = sign >= 0 ? 1.0f : -1.0f;
  if (n < 16) {
    SmallStages(d, n, 1, sg);
    return;
  }
  // The imaginary parts of the twiddles carry the sign.
  const float* vre = tw.vre.data();
  const float* vim = sign >= 0 ? tw.vim.data() : tw.vimNeg.data();
  FirstPass<false>(d, d, n, nullptr, sg, vre, vim);
  int half = 16;
  for (; 4 * half <= n && 4 * half <= kMaxTable; half *= 4)
    RadixFourPass<V8>(d, d, n, half, sg, vre, vim);
  for (; half < n; half *= 2) {
    if (2 * half > kMaxTable) {
      StageRecurrence(d, n, half, sign);
    } else {
      RadixTwoPass<V8>(d, d, n, half, vre, vim);
    }
  }
}

// Working space of the permuting first pass, per thread, allocated on first use; on a cache
// line boundary, so that no vector load or store there straddles two lines.
float* Scratch(int floats) {
  constexpr int kLine = 64 / sizeof(float);
  thread_local std::vector<float> scratch;
  if (static_cast<int>(scratch.size()) < floats + kLine) scratch.resize(floats + kLine);
  const auto misalign = reinterpret_cast<uintptr_t>(scratch.data()) % 64;
  return scratch.data() + (misalign ? (64 - misalign) / sizeof(float) : 0);
}

// 16 <= n <= kMaxTable: the first pass permutes from d into the scratch, the passes after it
// work there, and the last one writes back into d. V is the vector of the passes after the
// first.
template <class V>
VRK_DSP_INLINE void TransformWith(float* d, int n, int log2n, int sign) {
  const Twiddles& tw = Table();
  const float sg = sign >= 0 ? 1.0f : -1.0f;
  const float* vre = tw.vre.data();
  const float* vim = sign >= 0 ? tw.vim.data() : tw.vimNeg.data();
  float* w = Scratch(2 * n);
  if (n >= 64) {
    FirstPassLanes(d, w, n, tw.groups[log2n].data(), sg, vre, vim);
  } else {
    FirstPass<true>(d, w, n, tw.groups[log2n].data(), sg, vre, vim);
  }
  if (n == 16) {
    std::memcpy(d, w, 2 * n * sizeof(float));
    return;
  }
  // Passes of three stages while they fit, two stages at the end (or a single one).
  for (int half = 16; half < n;) {
    const int left = n / half;
    const int next = left >= 8 && left != 16 ? 8 * half : left >= 4 ? 4 * half : 2 * half;
    float* out = next == n ? d : w;
    if (next == 8 * half) {
      RadixEightPass<V>(w, out, n, half, vre, vim);
    } else if (next == 4 * half) {
      RadixFourPass<V>(w, out, n, half, sg, vre, vim);
    } else {
      RadixTwoPass<V>(w, out, n, half, vre, vim);
    }
    half = next;
  }
}

VRK_DSP_CLONES void Transform(float* d, int n, int log2n, int sign) {
  TransformWith<V8>(d, n, log2n, sign);
}

#ifdef VRK_DSP_WIDE
// The same passes with eight complex values per vector, where the processor has them: every
// value goes through the same operations in the same order, so the results are the same bits.
VRK_DSP_WIDE void TransformWide(float* d, int n, int log2n, int sign) {
  TransformWith<V16>(d, n, log2n, sign);
}
#endif

std::atomic<bool> narrowOnly{false};

#ifdef VRK_DSP_WIDE
bool Wide() {
  static const bool available = [] {
    __builtin_cpu_init();  // in case the first transform runs before the constructors
    return __builtin_cpu_supports("avx512f") != 0;
  }();
  return available && !narrowOnly.load(std::memory_order_relaxed);
}
#endif

// The real-input pass between the half-length complex transform and the packed spectrum (and
// back), four values from each end per step.
VRK_DSP_CLONES void RealPass(float* d, int n, float c2, float wsign) {
  const Twiddles& tw = Table();
  const float* wrt = &tw.realRe[n / 2 - 1];
  const float* wit = &tw.realIm[n / 2 - 1];
  const float c1 = 0.5f;
  // 0-based: bin i at d[2i], d[2i + 1] pairs with bin n - i at d[2n - 2i], d[2n - 2i + 1].
  int i = 1;
  for (; i + 3 < n / 2; i += 4) {
    const V8 lo = Load8(d + 2 * i);               // bins i .. i+3
    const V8 hiRaw = Load8(d + 2 * (n - i - 3));  // bins n-i-3 .. n-i
    const V8 hi = __builtin_shufflevector(hiRaw, hiRaw, 6, 7, 4, 5, 2, 3, 0, 1);  // n-i ..
    const V8 wr0 = Load8(wrt + i - 1);  // only lanes 0..3 used
    const V8 wi0 = Load8(wit + i - 1);
    const V8 wr = __builtin_shufflevector(wr0, wr0, 0, 0, 1, 1, 2, 2, 3, 3);
    const V8 wi = __builtin_shufflevector(wi0, wi0, 0, 0, 1, 1, 2, 2, 3, 3) * Splat8(wsign);
    // Lanes: even = real part, odd = imaginary part of each bin.
    const V8 x1 = __builtin_shufflevector(lo, lo, 0, 0, 2, 2, 4, 4, 6, 6);
    const V8 x2 = __builtin_shufflevector(lo, lo, 1, 1, 3, 3, 5, 5, 7, 7);
    const V8 x3 = __builtin_shufflevector(hi, hi, 0, 0, 2, 2, 4, 4, 6, 6);
    const V8 x4 = __builtin_shufflevector(hi, hi, 1, 1, 3, 3, 5, 5, 7, 7);
    // Lanes hold each value twice, so the products pair up without further shuffles.
    const V8 h1r = Splat8(c1) * (x1 + x3);
    const V8 h1i = Splat8(c1) * (x2 - x4);
    const V8 h2r = Splat8(-c2) * (x2 + x4);
    const V8 h2i = Splat8(c2) * (x1 - x3);
    const V8 pr = wr * h2r - wi * h2i;  // lanes duplicated in pairs
    const V8 pi = wr * h2i + wi * h2r;
    const V8 ar = h1r + pr, ai = h1i + pi;
    const V8 br = h1r - pr, bi = -h1i + pi;
    const V8 outLo = __builtin_shufflevector(ar, ai, 0, 8, 2, 10, 4, 12, 6, 14);
    const V8 outHi = __builtin_shufflevector(br, bi, 6, 14, 4, 12, 2, 10, 0, 8);
    StoreVec(d + 2 * i, outLo);
    StoreVec(d + 2 * (n - i - 3), outHi);
  }
  for (; i < n / 2; ++i) {
    float* x = d + 2 * i;
    float* y = d + 2 * (n - i);
    const float h1r = c1 * (x[0] + y[0]), h1i = c1 * (x[1] - y[1]);
    const float h2r = -c2 * (x[1] + y[1]), h2i = c2 * (x[0] - y[0]);
    const float fr = wrt[i - 1], fi = wsign * wit[i - 1];
    x[0] = h1r + fr * h2r - fi * h2i;
    x[1] = h1i + fr * h2i + fi * h2r;
    y[0] = h1r - fr * h2r + fi * h2i;
    y[1] = -h1i + fr * h2i + fi * h2r;
  }
}

}  // namespace

void ComplexFft(float* d, int n, int sign) {
  if (n < 2) return;
  const Twiddles& tw = Table();
  int log2n = 0;
  while ((1 << log2n) < n) ++log2n;
  if (n >= 16 && n <= kMaxTable) {
#ifdef VRK_DSP_WIDE
    if (Wide()) {
      TransformWide(d, n, log2n, sign);
      return;
    }
#endif
    Transform(d, n, log2n, sign);
    return;
  }
  if (log2n <= kMaxLog) {
    // A complex value moves as one 64-bit word.
    for (const auto& [i, j] : tw.swaps[log2n]) {
      uint64_t a, b;
      std::memcpy(&a, d + 2 * i, 8);
      std::memcpy(&b, d + 2 * j, 8);
      std::memcpy(d + 2 * i, &b, 8);
      std::memcpy(d + 2 * j, &a, 8);
    }
  } else {
    BitReverse(d, n);
  }
  Butterflies(d, n, sign);
}

namespace {

// The twiddles of the positions 16 m of every stage of half length 16 h, copied from the whole
// table into its layout at h: a stage over every 16th value runs as a pass of half length h.
struct Every16thTwiddles {
  std::vector<float> vre, vim, vimNeg;
  Every16thTwiddles()
      : vre(2 * kMaxTable / 16), vim(2 * kMaxTable / 16), vimNeg(2 * kMaxTable / 16) {
    const Twiddles& tw = Table();
    for (int h = 1; 16 * h <= kMaxTable / 2; h *= 2) {
      for (int m = 0; m < h; ++m) {
        for (int k = 0; k < 2; ++k) {
          const int from = 2 * (16 * h - 1) + 2 * 16 * m + k, to = 2 * (h - 1) + 2 * m + k;
          vre[to] = tw.vre[from];
          vim[to] = tw.vim[from];
          vimNeg[to] = tw.vimNeg[from];
        }
      }
    }
  }
};

const Every16thTwiddles& Table16() {
  static const Every16thTwiddles t;
  return t;
}

// t := w b for one complex value, the products rounded as the vector passes round them.
VRK_DSP_INLINE void Rotate(const float* wr, const float* wi, const float* b, float* t) {
  t[0] = wr[0] * b[0] + wi[0] * b[1];
  t[1] = wr[1] * b[1] + wi[1] * b[0];
}

// RadixTwoPass for half < 4, one value at a time.
VRK_DSP_INLINE void ShortTwoPass(float* y, int n, int half, const float* vre, const float* vim) {
  const float* wr = vre + 2 * (half - 1);
  const float* wi = vim + 2 * (half - 1);
  for (int base = 0; base < n; base += 2 * half) {
    for (int m = 0; m < half; ++m) {
      float* a = y + 2 * (base + m);
      float* b = a + 2 * half;
      float t[2];
      Rotate(wr + 2 * m, wi + 2 * m, b, t);
      b[0] = a[0] - t[0];
      b[1] = a[1] - t[1];
      a[0] = a[0] + t[0];
      a[1] = a[1] + t[1];
    }
  }
}

// RadixFourPass for half < 4, one value at a time.
VRK_DSP_INLINE void ShortFourPass(float* y, int n, int half, float sg, const float* vre,
                                  const float* vim) {
  const float* w1r = vre + 2 * (half - 1);
  const float* w1i = vim + 2 * (half - 1);
  const float* w2r = vre + 2 * (2 * half - 1);
  const float* w2i = vim + 2 * (2 * half - 1);
  for (int base = 0; base < n; base += 4 * half) {
    for (int m = 0; m < half; ++m) {
      float* a = y + 2 * (base + m);
      float* b = a + 2 * half;
      float* c = b + 2 * half;
      float* e = c + 2 * half;
      float bv[2], ev[2];
      Rotate(w1r + 2 * m, w1i + 2 * m, b, bv);
      Rotate(w1r + 2 * m, w1i + 2 * m, e, ev);
      const float p0[2] = {a[0] + bv[0], a[1] + bv[1]}, p1[2] = {a[0] - bv[0], a[1] - bv[1]};
      const float q0[2] = {c[0] + ev[0], c[1] + ev[1]}, q1[2] = {c[0] - ev[0], c[1] - ev[1]};
      float u0[2], r1[2];
      Rotate(w2r + 2 * m, w2i + 2 * m, q0, u0);
      Rotate(w2r + 2 * m, w2i + 2 * m, q1, r1);
      const float u1[2] = {r1[1] * -sg, r1[0] * sg};  // times sign i, exactly
      a[0] = p0[0] + u0[0];
      a[1] = p0[1] + u0[1];
      c[0] = p0[0] - u0[0];
      c[1] = p0[1] - u0[1];
      b[0] = p1[0] + u1[0];
      b[1] = p1[1] + u1[1];
      e[0] = p1[0] - u1[0];
      e[1] = p1[1] - u1[1];
    }
  }
}

// The outputs 16 j of TransformWith (64 <= n <= kMaxTable). After its first pass, a stage's
// values at multiples of 16 come from values at multiples of 16 only, with the twiddles of the
// positions 16 m: out[j] follows position 16 j through the same operations.
VRK_DSP_CLONES void TransformEvery16th(const float* d, int n, int log2n, int sign, float* out) {
  const Twiddles& tw = Table();
  const Every16thTwiddles& tw16 = Table16();
  const float sg = sign >= 0 ? 1.0f : -1.0f;
  const float* vre = tw16.vre.data();
  const float* vim = sign >= 0 ? tw16.vim.data() : tw16.vimNeg.data();
  const int count = n / 16;
  // The first pass: output 16 g is the sum of group g's inputs r + count j (g = rev (r)), added
  // in the order of FirstPassLanes' butterflies, which hold input rev4 (i) at place i; four
  // groups at a time.
  static constexpr int kRev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  const uint16_t* rev = tw.groups[log2n].data();
  for (int r = 0; r < count; r += 4) {
    V8 p[16];
    for (int i = 0; i < 16; ++i) p[i] = Load8(d + 2 * (r + count * kRev4[i]));
    const V8 sum = (((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]))) +
                   (((p[8] + p[9]) + (p[10] + p[11])) + ((p[12] + p[13]) + (p[14] + p[15])));
    for (int q = 0; q < 4; ++q) {
      out[2 * rev[r + q]] = sum[2 * q];
      out[2 * rev[r + q] + 1] = sum[2 * q + 1];
    }
  }
  // The passes of TransformWith, at a sixteenth of their half lengths.
  for (int half = 16; half < n;) {
    const int left = n / half;
    const int next = left >= 8 && left != 16 ? 8 * half : left >= 4 ? 4 * half : 2 * half;
    if (next == 4 * half) {
      if (half / 16 >= 4) {
        RadixFourPass<V8>(out, out, count, half / 16, sg, vre, vim);
      } else {
        ShortFourPass(out, count, half / 16, sg, vre, vim);
      }
    } else {
      // RadixEightPass is its three stages, each as RadixTwoPass does it.
      for (int h = half / 16; h < next / 16; h *= 2) {
        if (h >= 4) {
          RadixTwoPass<V8>(out, out, count, h, vre, vim);
        } else {
          ShortTwoPass(out, count, h, vre, vim);
        }
      }
    }
    half = next;
  }
}

}  // namespace

void ComplexFftEvery16th(const float* d, int n, int sign, float* out) {
  int log2n = 0;
  while ((1 << log2n) < n) ++log2n;
  TransformEvery16th(d, n, log2n, sign, out);
}

void NarrowFftVectorsForTest(bool narrow) {
  narrowOnly.store(narrow, std::memory_order_relaxed);
}

void RealFft(float* d, int n, int sign) {
  const bool forward = sign == 1;
  if (forward) ComplexFft(d, n, 1);
  if (n > kMaxTable) {
    // Beyond the table: the recurrence itself.
    double theta = 3.141592653589793 / n;
    if (!forward) theta = -theta;
    const float c2 = forward ? -0.5f : 0.5f, c1 = 0.5f;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    for (int i = 1; i < n / 2; ++i) {
      float* x = d + 2 * i;
      float* y = d + 2 * (n - i);
      const float h1r = c1 * (x[0] + y[0]), h1i = c1 * (x[1] - y[1]);
      const float h2r = -c2 * (x[1] + y[1]), h2i = c2 * (x[0] - y[0]);
      const float fr = static_cast<float>(wr), fi = static_cast<float>(wi);
      x[0] = h1r + fr * h2r - fi * h2i;
      x[1] = h1i + fr * h2i + fi * h2r;
      y[0] = h1r - fr * h2r + fi * h2i;
      y[1] = -h1i + fr * h2i + fi * h2r;
      const double t = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + t * wpi + wi;
    }
  } else if (n >= 4) {
    RealPass(d, n, forward ? -0.5f : 0.5f, forward ? 1.0f : -1.0f);
  }
  const float h1r = d[0];
  if (forward) {
    d[0] = h1r + d[1];
    d[1] = h1r - d[1];
  } else {
    d[0] = 0.5f * (h1r + d[1]);
    d[1] = 0.5f * (h1r - d[1]);
    ComplexFft(d, n, -1);
  }
}

}  // namespace vrk
