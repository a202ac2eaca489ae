// A list view that records what a file system puts into it.
#pragma once

#include <vector>

#include "filemgr/file_system.h"

namespace vrk::fm::test {

struct Item {
  int image;
  QString caption;
  QStringList sub;
};

class RecordingView : public ViewSink {
 public:
  void ClearItems() override { items.clear(); }
  void AddItem(int image, const QString& caption, const QStringList& subItems) override {
    items.push_back({image, caption, subItems});
  }
  int FindCaption(const QString& caption) const override {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].caption == caption) return static_cast<int>(i);
    return -1;
  }
  bool HasProgress() const override { return true; }
  void Progress(const QString& name, int pos) override { progress.push_back({name, pos}); }
  TFileSystem* FileSystem() const override { return fs; }

  const Item* Find(const QString& caption) const {
    const int i = FindCaption(caption);
    return i < 0 ? nullptr : &items[static_cast<size_t>(i)];
  }
  std::vector<Item> items;
  std::vector<std::pair<QString, int>> progress;
  TFileSystem* fs = nullptr;
};

}  // namespace vrk::fm::test
