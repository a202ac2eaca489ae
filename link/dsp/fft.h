#pragma once
// The system's own transforms. Arrays are interleaved (re, im) floats; element 0 here is the
// first element of the analyser's 1-based convention. Sign +1 uses the kernel exp(+2 pi i jk/n);
// nothing is scaled.
#include <cstdint>

namespace vrk {

// In-place transform of n complex values (n a power of two).
void ComplexFft(float* data, int n, int sign);

// Outputs k = 16 j (j < n / 16) of ComplexFft (data, n, sign), the same bits, into out (n / 16
// complex values); for 64 <= n <= 8192. Costs a small part of the whole transform.
void ComplexFftEvery16th(const float* data, int n, int sign, float* out);

// Transform of 2n real values in place. Forward (sign = +1): data[0] is the DC value, data[1]
// the value at the Nyquist frequency, pairs (2k, 2k+1) are bin k for 1 <= k < n.
void RealFft(float* data, int n, int sign);

// For tests and benchmarks: keeps the transforms to 256-bit vectors where wider ones are there
// (the two give the same bits).
void NarrowFftVectorsForTest(bool narrow);

}  // namespace vrk
