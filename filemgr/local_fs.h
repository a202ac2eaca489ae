// The local file system: POSIX folders listed like the instrument's disk. Hidden means a
// leading '.', read-only means no owner write bit, files carry the archive bit; dates are DOS
// stamps of the local time. Texts are windows-1251. There is no trash of its own; the disk
// space counts the freedesktop Trash of the same file system.
#pragma once

#include "filemgr/file_system.h"

namespace vrk::fm {

// The temporary copy of a transfer between two views: "tmp000" in a folder of this process
// that nobody else can enter.
QString TempCopyPath();

// DOS date-time of a time in seconds since 1970, in local time.
uint32_t DosStampOf(int64_t unixSeconds);
inline constexpr uint32_t kOldestStamp = 0x0A210000;  // 1 January 1985 00:00

class TWin_FS : public TFileSystem {
 public:
  explicit TWin_FS(ViewSink* view) : TFileSystem(view) {}

  QChar Separator() const override { return '/'; }
  void ParentDir(const QString&, QString&) override {}
  bool ReadDir(const QString& path) override;
  bool MakeDir(const QString& path) override;
  bool DeleteObj(const QString& path, int isDir) override;
  bool ReadToStrings(const QString& path, QStringList& lines) override;
  bool WriteFromStrings(const QString& path, const QStringList& lines) override;
  bool MakeFile(const QString& path) override;
  bool GetTempCopy(const QString& path) override;
  bool PutTempCopy(const QString& path) override;
  bool CopyObj(const QString& src, const QString& dst, ViewSink* destView, int isDir) override;
  bool MoveRenameObj(const QString& src, const QString& dst) override;
  void EmptyTrash() override;
  bool FindTrash(const QString& path, const QString& mask, QStringList* target,
                 int inTrash) override;
  TDiskSpace GetDiskSpace() override;
  bool ConvertObj(const QString& src, const QString& dst, ViewSink* destView, int param, int isDir,
                  const Converter& conv, QStringList* list) override;
  int GetTrashCount() override;

 private:
  bool CopyTree(const QString& src, const QString& dst, ViewSink* destView, int param,
                const Converter* conv, QStringList* list);
  void TrashMessage();
};

}  // namespace vrk::fm
