// The network neighbourhood: the SMB shares mounted on this machine, grouped by server. The
// top level lists the servers ("//HOST", captioned HOST), a server its shares (captioned
// HOST/DATA, leading to the mount point), and a share is its mount point listed like any local
// folder, with ".." back to its server. Only mounted shares are shown: browsing workgroups or
// unmounted servers would need the old browsing protocol and credentials this program does not
// hold.
#pragma once

#include <map>
#include <vector>

#include "filemgr/local_fs.h"

namespace vrk::fm {

struct TNetShare {
  QString Host;
  QString Share;
  QString MountPoint;
};

// Where the mounted shares are read from: the kernel's mount table (cifs and smb3 mounts) and
// the desktop's user-space share mounts ("smb-share:server=HOST,share=DATA" folders).
struct TNetworkSources {
  QString MountTable = "/proc/self/mounts";
  QString UserMounts;  // empty: $XDG_RUNTIME_DIR/gvfs
};

// Reads the shares of both sources; false when the mount table cannot be read.
bool ReadNetShares(const TNetworkSources& sources, std::vector<TNetShare>& shares);
// Undoes the octal escapes of a mount-table field ("\040" is a space).
QString UnescapeMountField(const QByteArray& field);

class TNetwork_FS : public TWin_FS {
 public:
  explicit TNetwork_FS(ViewSink* view, TNetworkSources sources = {});

  void ParentDir(const QString& path, QString& parent) override;
  bool ReadDir(const QString& path) override;

 private:
  bool ReadShare(const TNetShare& share);
  void Unreachable(const QString& path);
  const TNetShare* ShareAt(const QString& mountPoint) const;

  TNetworkSources Sources;
  std::vector<TNetShare> Shares;
};

}  // namespace vrk::fm
