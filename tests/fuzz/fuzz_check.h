#pragma once
// The fuzz targets' check of what must hold: a broken rule aborts, which both the fuzzer and the
// seed replay report as a crash with the input that caused it.
#include <cstdlib>

namespace vrk::test {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace vrk::test
