#include "dos/lib/two_real_fft.h"

#include "link/dsp/fft.h"

namespace vrk::dos {
namespace {

// An array seen with indexes from 1.
template <typename T>
struct OneBased {
  T* p;
  T& operator[](int i) const { return p[i - 1]; }
};

}  // namespace

void TwoRealFft(const float* d1, const float* d2, float* f1, float* f2, int n) {
  // The complex transform runs on powers of two only; any other n would index past the arrays.
  if (n < 1 || (n & (n - 1)) != 0) return;
  const OneBased<const float> data1{d1}, data2{d2};
  const OneBased<float> fft1{f1}, fft2{f2};
  const int nn2 = 2 * n + 2, nn3 = 2 * n + 3;
  for (int j = 1; j <= n; ++j) {
    fft1[2 * j - 1] = data1[j];
    fft1[2 * j] = data2[j];
  }
  ComplexFft(f1, n, +1);
  fft2[1] = fft1[2];
  fft1[2] = fft2[2] = 0.0f;
  for (int j = 3; j <= n + 1; j += 2) {
    const float rep = 0.5f * (fft1[j] + fft1[nn2 - j]);
    const float rem = 0.5f * (fft1[j] - fft1[nn2 - j]);
    const float aip = 0.5f * (fft1[j + 1] + fft1[nn3 - j]);
    const float aim = 0.5f * (fft1[j + 1] - fft1[nn3 - j]);
    fft1[j] = rep;
    fft1[j + 1] = aim;
    fft1[nn2 - j] = rep;
    fft1[nn3 - j] = -aim;
    fft2[j] = aip;
    fft2[j + 1] = -rem;
    fft2[nn2 - j] = aip;
    fft2[nn3 - j] = rem;
  }
}

void TwoHalvesFft(const float* data, float* fft1, float* fft2, int n) {
  TwoRealFft(data, data + n, fft1, fft2, n);
}

}  // namespace vrk::dos
