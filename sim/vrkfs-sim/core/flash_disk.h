// The simulated instrument's flash disk "Z3:" over a host folder. Names are windows-1251
// bytes on the wire, case-insensitive and at most 47 characters; on the host they are UTF-8.
// Attributes, DOS date-time stamps and the trash mark (0x8000) live in an index file of the
// folder. A path never leaves the folder: ".." above "Z3:", other drives, '/' and bad names
// are refused, and no symlink is followed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vrk::fm::sim {

inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDir = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrTrash = 0x8000;
inline constexpr size_t kMaxName = 47;

// The instrument's result codes this server produces.
enum FsCode : int32_t {
  kFsOk = 0,
  kFsAborted = 101,
  kFsBadPath = 102,
  kFsBadName = 103,
  kFsNoDir = 105,
  kFsNoFile = 106,
  kFsDirExists = 108,
  kFsNameExists = 110,
  kFsIntoOwnSub = 111,
  kFsBusy = 112,
  kFsTableFull = 113,
  kFsDiskFull = 116,
  kFsRoot = 117,
  kFsNotEmpty = 118,
  kFsReadOnly = 123,
  kFsSearchDone = 127,
};

struct FlashEntry {
  std::string name;  // windows-1251
  uint32_t attr = 0;
  uint32_t stamp = 0;
  uint64_t size = 0;
};

class FlashDisk {
 public:
  FlashDisk(std::string root, uint64_t diskBytes, int maxEntries);

  const std::string& Root() const { return root_; }

  int32_t List(const std::string& pathMask, uint32_t attrMask, std::vector<FlashEntry>& out);
  int32_t Check(const std::string& path);
  int32_t DeleteFile(const std::string& path);
  int32_t Restore(const std::string& path, bool dir);
  int32_t Rename(const std::string& from, const std::string& to);
  int32_t CreateDir(const std::string& path);
  int32_t RemoveDir(const std::string& path);
  // Removes everything in the trash; progress(i, n) after each object.
  int32_t EmptyTrash(const std::function<void(uint32_t i, uint32_t n)>& progress);
  int32_t TrashCount(int32_t& count);
  void Space(int32_t& disk, int32_t& data, int32_t& free, int32_t& trash);

  // Reading: the host path of a live file and its size.
  int32_t OpenRead(const std::string& path, std::string& host, uint64_t& size);
  // Writing goes to a temporary file beside the target, renamed over it on Commit.
  int32_t BeginWrite(const std::string& path, uint32_t attr, uint32_t stamp, uint64_t size,
                     std::string& tempHost);
  int32_t CommitWrite();
  void AbortWrite();

  // DOS date-time of a host time (local time).
  static uint32_t DosStamp(int64_t unixSeconds);

 private:
  struct Meta {
    uint32_t attr;
    uint32_t stamp;
  };
  struct Resolved {
    std::vector<std::string> host;  // host components from the root
    std::vector<std::string> wire;  // names as given (windows-1251)
    bool exists = false;
    bool isDir = false;
    bool inTrash = false;  // the entry or a folder above it is in the trash
    bool blocked = false;  // the name is taken on the host by something not served (a link)
  };
  int32_t Parse(const std::string& path, std::vector<std::string>& comps, bool maskLast);
  // Resolves comps; all but the last must be live folders. parentOk tells whether they were.
  int32_t Walk(const std::vector<std::string>& comps, Resolved& r, bool& parentOk);
  // Parse, then Walk.
  int32_t Lookup(const std::string& path, std::vector<std::string>& comps, Resolved& r,
                 bool& parentOk);
  std::string HostPath(const std::vector<std::string>& host) const;
  std::string Key(const std::vector<std::string>& host) const;
  Meta MetaOf(const std::vector<std::string>& host, bool isDir, int64_t mtime);
  void SetMeta(const std::vector<std::string>& host, Meta m);
  void DropMeta(const std::vector<std::string>& host, bool subtree);
  void RenameMeta(const std::string& fromKey, const std::string& toKey);
  bool HasLiveChildren(const std::string& hostDir, const std::vector<std::string>& host);
  uint64_t Usage(bool trash);
  void LoadIndex();
  void SaveIndex();
  void PurgeTrashed(const Resolved& r);
  std::vector<std::vector<std::string>> TrashObjects();
  int EntryCount();

  std::string root_;
  uint64_t diskBytes_;
  int maxEntries_;
  std::map<std::string, Meta> index_;
  std::string writeTemp_, writeTarget_;
  std::vector<std::string> writeHost_;
  Meta writeMeta_{};
};

}  // namespace vrk::fm::sim
