#pragma once
// Build switches shared by the vectorised kernels (the transforms, the block forms of the
// numeric helpers); include from their .cpp files only.
//
// With GCC each kernel marked VRK_DSP_CLONES is built for AVX2 and for the baseline, and the
// loader picks one per machine (an ifunc). Not under ThreadSanitizer: the loader runs the
// choosing function before the sanitizer's run-time is up, and the instrumented function
// crashes. Clang (the fuzz build) rejects 32-byte vectors inside a baseline clone, so it builds
// the baseline only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VRK_DSP_CLONES __attribute__((target_clones("avx2", "default")))
// A kernel of 512-bit vectors, called only where the processor has them.
#define VRK_DSP_WIDE __attribute__((target("avx512f")))
#else
#define VRK_DSP_CLONES
#endif

// The vector helpers are always inlined into the kernel that calls them, so they take that
// kernel's instruction set and no 32-byte vector ever crosses a call (whose ABI would differ
// between the clones); the compilers' warning about that ABI does not apply.
#define VRK_DSP_INLINE inline __attribute__((always_inline))
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#else
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <cstdint>
#include <cstring>

namespace vrk {

// Eight floats per 256-bit vector, and its loads and stores from and to unaligned floats.
typedef float VecF8 __attribute__((vector_size(32)));

template <class V>
VRK_DSP_INLINE V LoadAs(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
VRK_DSP_INLINE void StoreVec(float* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
VRK_DSP_INLINE VecF8 Load8(const float* p) {
  return LoadAs<VecF8>(p);
}
VRK_DSP_INLINE VecF8 Splat8(float x) {
  return VecF8{x, x, x, x, x, x, x, x};
}

typedef int32_t VecI8 __attribute__((vector_size(32)));
typedef uint32_t VecU8 __attribute__((vector_size(32)));

template <typename To, typename From>
VRK_DSP_INLINE To BitCast(const From& f) {
  static_assert(sizeof(To) == sizeof(From));
  To t;
  std::memcpy(&t, &f, sizeof t);
  return t;
}

// Lanes all ones where |x| <= 8192, the range of SinCos8 (not for NaN).
VRK_DSP_INLINE VecI8 InSinCosRange8(const VecF8& x) {
  const VecU8 absMask = {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu,
                         0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu};
  return BitCast<VecF8>(BitCast<VecU8>(x) & absMask) <= 8192.0f;
}

// cos and sin of eight angles of at most 8192 in magnitude: quarter turns by rounding (the added
// constant leaves no fraction bits), the remainder against pi/2 in three parts (exact for these
// quotients), then polynomials on -pi/4..pi/4 and the quadrant's signs.
VRK_DSP_INLINE void SinCos8(const VecF8& x, VecF8& c, VecF8& s) {
  const VecF8 q = (x * 0.63661977f + 12582912.0f) - 12582912.0f;
  const VecF8 r = ((x - q * 1.5703125f) - q * 4.8375129699707031e-4f) - q * 7.5497899548918821e-8f;
  const VecF8 z = r * r;
  const VecF8 sr = ((-1.9515296e-4f * z + 8.3321609e-3f) * z - 1.6666655e-1f) * z * r + r;
  const VecF8 cr =
      ((2.4433157e-5f * z - 1.3887316e-3f) * z + 4.1666646e-2f) * z * z - 0.5f * z + 1.0f;
  const VecI8 i = __builtin_convertvector(q, VecI8);
  const VecI8 odd = (i & 1) != 0;
  const VecF8 sv = odd ? cr : sr, cv = odd ? sr : cr;
  s = (i & 2) != 0 ? -sv : sv;
  c = ((i + 1) & 2) != 0 ? -cv : cv;
}

}  // namespace vrk
