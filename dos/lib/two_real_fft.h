// The spectra of two real sequences from one complex transform, and the same for the two
// halves of one array. Arrays are passed as ordinary (0-based) pointers; the algorithm's
// 1-based indexes go through index views, never through a pointer before the array.
#pragma once

namespace vrk::dos {

// fft1 and fft2 (2n floats each, real then imaginary part per bin) get the transforms of data1
// and data2 (n values each) with the + sign, unscaled. n is a power of two (any other n, and
// n < 1, is refused: nothing is written); fft1 is also the work array. The outputs must not
// overlap the inputs.
void TwoRealFft(const float* data1, const float* data2, float* fft1, float* fft2, int n);
// TwoRealFft of data[0..n-1] and data[n..2n-1].
void TwoHalvesFft(const float* data, float* fft1, float* fft2, int n);

}  // namespace vrk::dos
