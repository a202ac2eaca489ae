#include "link/dsp/fft.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace vrk {
namespace {

// Twiddles exp(2 pi i m / L) for every stage length L = 2, 4, ... kMaxTable, stored stage after
// stage (the L/2 values of stage L start at L/2 - 1). Computed once in double, so they are at
// least as accurate as the classic double recurrence.
constexpr int kMaxTable = 8192;

struct Twiddles {
  std::vector<float> re, im;
  // The same twiddles laid out for two butterflies per vector: stage h starts at 2 (h - 1) and
  // holds (c, c) and (-s, s) for each m.
  std::vector<float> vre, vim;
  // Swap pairs of the bit-reversal permutation for n = 2^k, k = 0..13.
  std::vector<std::pair<int, int>> swaps[14];
  Twiddles() : re(kMaxTable - 1), im(kMaxTable - 1), vre(2 * kMaxTable), vim(2 * kMaxTable) {
    for (int k = 1; k < 14; ++k) {
      const int n = 1 << k;
      for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < k; ++b) r |= ((i >> b) & 1) << (k - 1 - b);
        if (r > i) swaps[k].emplace_back(i, r);
      }
    }
    for (int len = 2; len <= kMaxTable; len *= 2) {
      const int half = len / 2;
      for (int m = 0; m < half; ++m) {
        const double a = 6.28318530717958647692 * m / len;
        re[half - 1 + m] = static_cast<float>(std::cos(a));
        im[half - 1 + m] = static_cast<float>(std::sin(a));
        vre[2 * (half - 1) + 2 * m] = vre[2 * (half - 1) + 2 * m + 1] = re[half - 1 + m];
        vim[2 * (half - 1) + 2 * m] = -im[half - 1 + m];
        vim[2 * (half - 1) + 2 * m + 1] = im[half - 1 + m];
      }
    }
  }
};

// Two complex values (re, im, re, im) per vector.
typedef float V4 __attribute__((vector_size(16)));

inline V4 Load(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, V4 v) {
  std::memcpy(p, &v, sizeof v);
}
inline V4 Swap(V4 v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}
// t * b for two pairs, with t given as (c, c) and (-s, s).
inline V4 Mul(V4 tr, V4 ti, V4 b) {
  return tr * b + ti * Swap(b);
}

const Twiddles& Table() {
  static const Twiddles t;
  return t;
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

}  // namespace

void ComplexFft(float* d, int n, int sign) {
  if (n < 2) return;
  const Twiddles& tw = Table();
  const float sg = sign >= 0 ? 1.0f : -1.0f;
  int log2n = 0;
  while ((1 << log2n) < n) ++log2n;
  if (log2n < 14) {
    for (const auto& [i, j] : tw.swaps[log2n]) {
      std::swap(d[2 * i], d[2 * j]);
      std::swap(d[2 * i + 1], d[2 * j + 1]);
    }
  } else {
    BitReverse(d, n);
  }
  int half = 1;
  if (n >= 4) {
    // Lengths 2 and 4 together: their twiddles are 1 and sign i.
    for (int i = 0; i < n; i += 4) {
      float* x = d + 2 * i;
      const float p0r = x[0] + x[2], p0i = x[1] + x[3], p1r = x[0] - x[2], p1i = x[1] - x[3];
      const float q0r = x[4] + x[6], q0i = x[5] + x[7], q1r = x[4] - x[6], q1i = x[5] - x[7];
      const float u1r = -sg * q1i, u1i = sg * q1r;
      x[0] = p0r + q0r;
      x[1] = p0i + q0i;
      x[4] = p0r - q0r;
      x[5] = p0i - q0i;
      x[2] = p1r + u1r;
      x[3] = p1i + u1i;
      x[6] = p1r - u1r;
      x[7] = p1i - u1i;
    }
    half = 4;
  }
  // Two radix-2 stages at a time (lengths 2h and 4h) in one pass over the data, two
  // butterflies per vector; the arithmetic is that of the two stages, with the quarter-turn
  // twiddle applied exactly.
  const V4 sgv = {sg, sg, sg, sg};
  const V4 jv = {-sg, sg, -sg, sg};
  for (; 4 * half <= n && 4 * half <= kMaxTable; half *= 4) {
    const float* w1r = &tw.vre[2 * (half - 1)];
    const float* w1i = &tw.vim[2 * (half - 1)];
    const float* w2r = &tw.vre[2 * (2 * half - 1)];
    const float* w2i = &tw.vim[2 * (2 * half - 1)];
    for (int base = 0; base < n; base += 4 * half) {
      float* a = d + 2 * base;
      float* b = a + 2 * half;
      float* c = b + 2 * half;
      float* e = c + 2 * half;
      for (int m = 0; m < 2 * half; m += 4) {
        const V4 t1r = Load(w1r + m), t1i = Load(w1i + m) * sgv;
        const V4 t2r = Load(w2r + m), t2i = Load(w2i + m) * sgv;
        const V4 av = Load(a + m), cv = Load(c + m);
        const V4 bv = Mul(t1r, t1i, Load(b + m));
        const V4 ev = Mul(t1r, t1i, Load(e + m));
        const V4 p0 = av + bv, p1 = av - bv, q0 = cv + ev, q1 = cv - ev;
        // Second stage: W^m on (p0, q0), W^(m+h) = W^m * (sign i) on (p1, q1).
        const V4 u0 = Mul(t2r, t2i, q0);
        const V4 u1 = Swap(Mul(t2r, t2i, q1)) * jv;
        Store(a + m, p0 + u0);
        Store(c + m, p0 - u0);
        Store(b + m, p1 + u1);
        Store(e + m, p1 - u1);
      }
    }
  }
  for (; half < n; half *= 2) {
    if (2 * half > kMaxTable) {
      StageRecurrence(d, n, half, sign);
      continue;
    }
    const float* wr = &tw.vre[2 * (half - 1)];
    const float* wi = &tw.vim[2 * (half - 1)];
    for (int base = 0; base < n; base += 2 * half) {
      float* a = d + 2 * base;
      float* b = a + 2 * half;
      if (half == 1) {  // n = 2
        const float br = b[0], bi = b[1];
        b[0] = a[0] - br;
        b[1] = a[1] - bi;
        a[0] += br;
        a[1] += bi;
        continue;
      }
      for (int m = 0; m < 2 * half; m += 4) {
        const V4 t = Mul(Load(wr + m), Load(wi + m) * sgv, Load(b + m));
        const V4 av = Load(a + m);
        Store(a + m, av + t);
        Store(b + m, av - t);
      }
    }
  }
}

void RealFft(float* d, int n, int sign) {
  double theta = 3.141592653589793 / n;
  float c2;
  if (sign == 1) {
    ComplexFft(d, n, 1);
    c2 = -0.5f;
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const float c1 = 0.5f;
  const double s = std::sin(0.5 * theta);
  const double wpr = -2.0 * s * s, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  // 1-based indices of the textbook form, shifted down by one when addressing.
  for (int i = 2; i <= n / 2; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = 2 * n + 3 - i2, i4 = i3 + 1;
    float& x1 = d[i1 - 1];
    float& x2 = d[i2 - 1];
    float& x3 = d[i3 - 1];
    float& x4 = d[i4 - 1];
    const float h1r = c1 * (x1 + x3), h1i = c1 * (x2 - x4);
    const float h2r = -c2 * (x2 + x4), h2i = c2 * (x1 - x3);
    const float fr = static_cast<float>(wr), fi = static_cast<float>(wi);
    x1 = h1r + fr * h2r - fi * h2i;
    x2 = h1i + fr * h2i + fi * h2r;
    x3 = h1r - fr * h2r + fi * h2i;
    x4 = -h1i + fr * h2i + fi * h2r;
    const double t = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + t * wpi + wi;
  }
  const float h1r = d[0];
  if (sign == 1) {
    d[0] = h1r + d[1];
    d[1] = h1r - d[1];
  } else {
    d[0] = c1 * (h1r + d[1]);
    d[1] = c1 * (h1r - d[1]);
    ComplexFft(d, n, -1);
  }
}

}  // namespace vrk
