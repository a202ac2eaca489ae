// A list view that records what a file system puts into it.
#pragma once

#include <functional>
#include <vector>

#include "filemgr/file_system.h"

namespace vrk::fm::test {

using Item = TListItem;

// Rows land in the inherited items, where tests read them directly.
class RecordingView : public TItemBuffer {
 public:
  bool HasProgress() const override { return true; }
  void Progress(const QString& name, int pos) override {
    progress.push_back({name, pos});
    // Runs after the entry is stored, so the hook already finds it in progress.
    if (onProgress) onProgress(name, pos);
  }
  TFileSystem* FileSystem() const override { return fs; }

  // Null when no row matches; otherwise a pointer into items, good only until the list is
  // refilled.
  const Item* Find(const QString& caption) const {
    const int i = FindCaption(caption);
    return i < 0 ? nullptr : &items[static_cast<size_t>(i)];
  }
  std::vector<std::pair<QString, int>> progress;
  std::function<void(const QString&, int)> onProgress;
  TFileSystem* fs = nullptr;
};

}  // namespace vrk::fm::test
