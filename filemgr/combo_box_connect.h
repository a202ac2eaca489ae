// Drive and port combo boxes: each lists the local mounts, the network neighbourhood and the
// COM ports an instrument may answer at (by its class), and on every choice binds the matching
// file system to its file list view and lets the view read the choice's root. The local and
// network file systems are kept for the box's lifetime; an instrument connection lasts only
// until the next choice.
#pragma once

#include <QComboBox>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>

#include "filemgr/network_fs.h"

namespace vrk::fm {

class MessageLoop;
class TLCD_FS;
class TNavigateView;

// Kinds of entries; the numbers are the pictures' (bit k of the icon mask).
enum DriveKind {
  kDriveRemovable = 0,
  kDriveFixed = 1,
  kDriveCd = 2,
  kDriveRemote = 3,
  kDriveNetwork = 4,
  kDrivePort = 5,
  kDriveRam = -1,      // listed without a picture
  kDriveExcluded = -2  // pseudo file systems: not listed
};

struct TMountEntry {
  QString Path;
  QString Label;
  int Kind = kDriveFixed;
};

// The kind of a mount by its file-system type and mount point; `removable` says whether its
// block device reports removable media.
int MountKind(const QByteArray& fsType, const QString& rootPath, bool removable);
// The mounted volumes of this machine that a user browses, by mount point.
std::vector<TMountEntry> LocalMounts();
// "PATH [LABEL]".
QString VolumeText(const TMountEntry& mount);

// How the entries' texts are shown: as they are, raised or lowered. What an entry stands for
// (its mount point, its port) travels in its data, so the case never changes a choice.
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

inline const QString kNetworkEntry = QStringLiteral("Microsoft Windows Network");
inline const QString kPortPrefix = QString::fromUtf8("Порт:");

class TComboBoxConnect : public QComboBox {
 public:
  using MountSource = std::function<std::vector<TMountEntry>()>;
  // Whether COM n opens now.
  using PortProbe = std::function<bool(int)>;

  explicit TComboBoxConnect(QWidget* parent = nullptr);
  TComboBoxConnect(QWidget* parent, int iconMask);
  ~TComboBoxConnect() override;

  QString Drive() const { return FDrive; }
  void SetDrive(const QString& value);
  TNavigateView* NavigateView() const { return FNavigateView; }
  void SetNavigateView(TNavigateView* view);
  // Binds the file system of the current choice to the view and lists its root.
  void ConnectFileSystem();
  // Builds the entries and chooses the current drive; done when the box is first shown.
  void CreateWnd();
  // The user confirmed a choice in the list.
  void SelectDrive();

  TEditCharCase CharCase() const { return FCharCase; }
  // Shows every entry, present and future, in that case.
  void SetCharCase(TEditCharCase charCase);
  // The text an entry stands for, whatever case it is shown in.
  QString EntryValue(int index) const;

  int IconMask() const { return FIconMask; }
  const QPixmap& Icon(int kind) const { return FIcons[static_cast<size_t>(kind)]; }
  // The mount point an entry stands for (empty for the network and the ports).
  QString EntryPath(int index) const;
  // The device a port's entry opens, shown beside it in the list (empty for other entries).
  QString EntryDevice(int index) const;

  TWin_FS* WinFS() const { return FWinFS; }
  TNetwork_FS* NetworkFS() const { return FNetworkFS; }
  TLCD_FS* LcdFS() const { return FLcdFS; }

  // Where entries and connections come from; tests replace them.
  void SetMountSource(MountSource source) { Mounts = std::move(source); }
  void SetPortProbe(PortProbe probe) { Probe = std::move(probe); }
  void SetNetworkSources(TNetworkSources sources) { NetSources = std::move(sources); }
  void SetMessageLoop(MessageLoop* loop) { Loop = loop; }

 protected:
  virtual void LoadIcons();
  virtual void FreeIcons();
  virtual QString GetCurrentDrive() { return {}; }
  virtual void GetAllDrives() { clear(); }
  virtual void AdjustItemHeight();
  virtual void SetDriveConnect(const QString&) {}
  virtual void AddDriveItem(const QString& text, int kind, const QString& path = {});
  void EnumComPorts(int kind);
  void AddMountEntries();
  QString CurrentMountEntry() const;
  // A drive value that names a mount: its mount point.
  QString MountOfValue(const QString& value) const;

  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

  QString FDrive;

 private:
  void FreeLcd();

  TWin_FS* FWinFS = nullptr;
  TNetwork_FS* FNetworkFS = nullptr;
  TLCD_FS* FLcdFS = nullptr;
  QPointer<TNavigateView> FNavigateView;
  std::array<QPixmap, 6> FIcons;
  int FIconMask = 0;
  TEditCharCase FCharCase = TEditCharCase::ecNormal;
  bool Created = false;
  int ItemHeight = 16;
  unsigned Connections = 0;  // counts the connections made, so a stale wait can tell

  MountSource Mounts;
  PortProbe Probe;
  TNetworkSources NetSources;
  MessageLoop* Loop = nullptr;
};

// Local mounts and the network neighbourhood.
class TDriveComboBoxConnect : public TComboBoxConnect {
 public:
  explicit TDriveComboBoxConnect(QWidget* parent = nullptr, int extraMask = 0)
      : TComboBoxConnect(parent, 0x1F | extraMask) {}

 protected:
  QString GetCurrentDrive() override { return CurrentMountEntry(); }
  void GetAllDrives() override;
  void SetDriveConnect(const QString& value) override;
};

// The COM ports that open.
class TPortComboBoxConnect : public TComboBoxConnect {
 public:
  explicit TPortComboBoxConnect(QWidget* parent = nullptr, int extraMask = 0)
      : TComboBoxConnect(parent, 0x20 | extraMask) {}

 protected:
  void GetAllDrives() override;
  void SetDriveConnect(const QString& value) override;
};

// Both.
class TPortDriveComboBoxConnect : public TDriveComboBoxConnect {
 public:
  explicit TPortDriveComboBoxConnect(QWidget* parent = nullptr, int extraMask = 0)
      : TDriveComboBoxConnect(parent, 0x3F | extraMask) {}

 protected:
  void GetAllDrives() override;
  void SetDriveConnect(const QString& value) override;
};

}  // namespace vrk::fm
