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

}  // namespace vrk
