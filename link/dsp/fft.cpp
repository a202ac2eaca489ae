#include "link/dsp/fft.h"

#include <cmath>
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
  Twiddles() : re(kMaxTable - 1), im(kMaxTable - 1) {
    for (int len = 2; len <= kMaxTable; len *= 2) {
      const int half = len / 2;
      for (int m = 0; m < half; ++m) {
        const double a = 6.28318530717958647692 * m / len;
        re[half - 1 + m] = static_cast<float>(std::cos(a));
        im[half - 1 + m] = static_cast<float>(std::sin(a));
      }
    }
  }
};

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
  BitReverse(d, n);
  // Length-2 butterflies need no twiddle.
  for (int i = 0; i < n; i += 2) {
    const float ar = d[2 * i], ai = d[2 * i + 1], br = d[2 * i + 2], bi = d[2 * i + 3];
    d[2 * i] = ar + br;
    d[2 * i + 1] = ai + bi;
    d[2 * i + 2] = ar - br;
    d[2 * i + 3] = ai - bi;
  }
  const Twiddles& tw = Table();
  const float sg = sign >= 0 ? 1.0f : -1.0f;
  for (int half = 2; half < n; half *= 2) {
    if (2 * half > kMaxTable) {
      StageRecurrence(d, n, half, sign);
      continue;
    }
    const float* wr = &tw.re[half - 1];
    const float* wi = &tw.im[half - 1];
    for (int base = 0; base < n; base += 2 * half) {
      float* a = d + 2 * base;
      float* b = a + 2 * half;
      for (int m = 0; m < half; ++m) {
        const float cr = wr[m], ci = sg * wi[m];
        const float tr = cr * b[2 * m] - ci * b[2 * m + 1];
        const float ti = cr * b[2 * m + 1] + ci * b[2 * m];
        b[2 * m] = a[2 * m] - tr;
        b[2 * m + 1] = a[2 * m + 1] - ti;
        a[2 * m] += tr;
        a[2 * m + 1] += ti;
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
