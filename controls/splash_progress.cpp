/*
 * Keeps the sink in a function-local static, constructed on first use, so callers depend on no
 * initialisation order.
 */
#include "controls/splash_progress.h"

namespace vrk {
namespace {
std::function<void(int)>& Sink() {
  static std::function<void(int)> sink;
  return sink;
}
}  // namespace

void StepSplashProgress(int delta) {
  if (Sink()) Sink()(delta);
}

void SetSplashProgressSink(std::function<void(int)> sink) {
  Sink() = std::move(sink);
}

}  // namespace vrk
