#pragma once

#include <functional>

namespace vrk {

// Windows built at start-up move the splash's progress bar by their share. Without a splash
// (tests, windows made later) the step does nothing.
void StepSplashProgress(int delta);

// The splash window installs how a step is shown; an empty function removes it.
void SetSplashProgressSink(std::function<void(int delta)> sink);

}  // namespace vrk
