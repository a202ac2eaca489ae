/*
 * Maps wire paths onto a host folder and keeps what is set per entry, the attributes, stamp and
 * trash mark, in index_, which is written back to disk after each change. A path goes through
 * Parse, which splits and checks the text, then Walk, which matches the names against the host
 * folders and fills a Resolved for the operation to judge. Deleting sets the trash mark and leaves
 * the data in place until EmptyTrash, or a new object of the same name, removes it. A file write
 * spans calls: BeginWrite hands out a temporary file, and CommitWrite or AbortWrite ends it. The
 * index and the pending write are shared without a lock, so calls must not overlap.
 */
#include "sim/vrkfs-sim/core/flash_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/code_page.h"

namespace vrk::fm::sim {

namespace {

const char kIndexName[] = ".vrkfs-index";

// Upper-cases one windows-1251 byte: Latin letters and the Cyrillic range 0xE0-0xFF both lie 32
// above their capitals, while 0xB8 pairs with 0xA8 and needs its own case. Other bytes compare as
// they are.
uint8_t Fold(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= 0xE0) return static_cast<uint8_t>(c - 32);
  if (c == 0xB8) return 0xA8;
  return c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(static_cast<uint8_t>(a[i])) != Fold(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

// Matches by recursion: a '*' tries the rest of the mask at each remaining position of the name,
// the terminating NUL included, so it can stand for nothing. For "*.txt" and "a.b.TXT" the try at
// the first dot fails and the one at the second succeeds. A '?' needs one character.
bool Glob(const char* m, const char* n) {
  for (; *m; ++m, ++n) {
    if (*m == '*') {
      for (const char* t = n;; ++t) {
        if (Glob(m + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*n) return false;
    if (*m != '?' && Fold(static_cast<uint8_t>(*m)) != Fold(static_cast<uint8_t>(*n))) return false;
  }
  return !*n;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  // "*.*" has to be caught here because Glob would demand a dot and miss a name such as "README".
  if (mask == "*.*" || mask == "*") return true;
  return Glob(mask.c_str(), name.c_str());
}

std::string ToHostName(const std::string& wire) {
  return ToUtf8(wire, CodePage::Windows1251);
}

std::string ToWireName(const std::string& host) {
  return FromUtf8(host, CodePage::Windows1251);
}

struct HostChild {
  std::string name;
  bool isDir;
  uint64_t size;
  int64_t mtime;
};

// The children a listing may show: no dot names (the index, temporary files), no symlinks,
// nothing but folders and plain files.
std::vector<HostChild> Children(const std::string& dir) {
  // A folder that cannot be opened yields an empty list, the same as an empty folder.
  std::vector<HostChild> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    if (::lstat((dir + "/" + e->d_name).c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    out.push_back({e->d_name, S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtime)});
  }
  ::closedir(d);
  // readdir gives no fixed order. Sorting keeps listings stable and also settles which entry Walk
  // takes when two host names differ in case alone: "A.txt" comes before "a.txt".
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// Whether any host entry (a symlink, a dot name, a device) has the name: it is never served
// and never replaced.
bool NameTakenOnHost(const std::string& dir, const std::string& wire) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool taken = false;
  while (dirent* e = ::readdir(d)) {
    // Compared in wire form with case folded, as Walk does, so a link named "Data" also blocks
    // "DATA".
    if (SameName(ToWireName(e->d_name), wire)) {
      taken = true;
      break;
    }
  }
  ::closedir(d);
  return taken;
}

}  // namespace

FlashDisk::FlashDisk(std::string root, uint64_t diskBytes, int maxEntries)
    : root_(std::move(root)), diskBytes_(diskBytes), maxEntries_(maxEntries) {
  LoadIndex();
}

// Packs the date into the high word and the time into the low word, with seconds halved. For
// 2024-03-05 14:30:10 local time the date is 44<<9 | 3<<5 | 5 = 0x5865 and the time 14<<11 | 30<<5
// | 5 = 0x73C5, giving 0x586573C5.
uint32_t FlashDisk::DosStamp(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  tm p{};
  localtime_r(&t, &p);
  // The year field counts from 1980, so earlier times are pinned to 1 January 1980, midnight.
  if (p.tm_year < 80) return 0x00210000;
  const uint32_t date =
      static_cast<uint32_t>((p.tm_year - 80) << 9 | (p.tm_mon + 1) << 5 | p.tm_mday);
  const uint32_t time = static_cast<uint32_t>(p.tm_hour << 11 | p.tm_min << 5 | p.tm_sec / 2);
  return date << 16 | time;
}

// Turns the text into plain components without touching the disk. "Z3:" and "Z3:\" give an empty
// list, which means the root. ".." is resolved on the text alone, so "Z3:\a\..\b" becomes [b]
// whether or not "a" exists. On an error comps may hold a partial result.
int32_t FlashDisk::Parse(const std::string& path, std::vector<std::string>& comps, bool maskLast) {
  comps.clear();
  if (path.size() < 3 || (path[0] != 'Z' && path[0] != 'z') || path[1] != '3' || path[2] != ':')
    return kFsBadPath;
  if (path.size() == 3) return kFsOk;
  if (path[3] != '\\') return kFsBadPath;
  std::vector<std::string> raw;
  std::string cur;
  // Runs one step past the end so that the last component is pushed too. A trailing or doubled
  // backslash therefore leaves an empty component, which is refused below.
  for (size_t i = 4; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      raw.push_back(cur);
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  if (raw.size() == 1 && raw[0].empty()) return kFsOk;  // "Z3:\"
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& c = raw[i];
    const bool last = i + 1 == raw.size();
    if (c.empty()) return kFsBadPath;
    if (c == ".") continue;
    if (c == "..") {
      if (comps.empty()) return kFsBadPath;  // above the root
      comps.pop_back();
      continue;
    }
    for (char ch : c) {
      const auto u = static_cast<uint8_t>(ch);
      if (ch == '/' || ch == ':' || u == 0) return kFsBadPath;
      if (u < 0x20 || ch == '<' || ch == '>' || ch == '"' || ch == '|') return kFsBadName;
      // Wildcards pass only in the last component, and only when the caller asked for a mask.
      if ((ch == '?' || ch == '*') && !(maskLast && last)) return kFsBadName;
    }
    // Refusing a leading dot keeps the index and the temporary write files out of reach of any
    // wire path.
    if (c.size() > kMaxName || c[0] == '.') return kFsBadName;
    comps.push_back(c);
  }
  return kFsOk;
}

std::string FlashDisk::HostPath(const std::vector<std::string>& host) const {
  std::string p = root_;
  for (const auto& h : host) p += "/" + h;
  return p;
}

// Index keys are host names joined by '/', with no leading slash; the root's key is empty.
std::string FlashDisk::Key(const std::vector<std::string>& host) const {
  std::string k;
  for (const auto& h : host) k += (k.empty() ? "" : "/") + h;
  return k;
}

// A stored entry wins over the host's values. Without one, defaults are made from the file kind
// and its modification time but not stored, so files placed in the folder by hand need no index
// line.
FlashDisk::Meta FlashDisk::MetaOf(const std::vector<std::string>& host, bool isDir, int64_t mtime) {
  auto it = index_.find(Key(host));
  if (it != index_.end()) return it->second;
  return Meta{isDir ? kAttrDir : kAttrArchive, DosStamp(mtime)};
}

void FlashDisk::SetMeta(const std::vector<std::string>& host, Meta m) {
  index_[Key(host)] = m;
  SaveIndex();
}

void FlashDisk::DropMeta(const std::vector<std::string>& host, bool subtree) {
  const std::string key = Key(host);
  for (auto it = index_.begin(); it != index_.end();) {
    // The prefix test includes the slash so that dropping "dir" leaves "dir2/x" alone.
    if (it->first == key || (subtree && it->first.rfind(key + "/", 0) == 0))
      it = index_.erase(it);
    else
      ++it;
  }
  SaveIndex();
}

void FlashDisk::RenameMeta(const std::string& from, const std::string& to) {
  // Moved entries are gathered apart and inserted after the loop, so the scan cannot meet its own
  // new keys. Renaming "a" to "b" turns "a/x" into "b" + "/x".
  std::map<std::string, Meta> moved;
  for (auto it = index_.begin(); it != index_.end();) {
    if (it->first == from || it->first.rfind(from + "/", 0) == 0) {
      moved[to + it->first.substr(from.size())] = it->second;
      it = index_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [k, m] : moved) index_[k] = m;
  SaveIndex();
}

// Reads lines of key, tab, attributes, space, stamp. Splitting at the tab lets names contain
// spaces. A missing file leaves the index empty and a line that does not parse is skipped.
void FlashDisk::LoadIndex() {
  std::ifstream in(root_ + "/" + kIndexName);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    Meta m{};
    if (std::getline(s, key, '\t') && (s >> m.attr >> m.stamp)) index_[key] = m;
  }
}

void FlashDisk::SaveIndex() {
  // Written beside and renamed over, so a crash never leaves half an index.
  const std::string tmp = root_ + "/" + kIndexName + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename below puts the file
    // in place.
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& [k, m] : index_) out << k << '\t' << m.attr << ' ' << m.stamp << '\n';
  }
  std::rename(tmp.c_str(), (root_ + "/" + kIndexName).c_str());
}

int32_t FlashDisk::Lookup(const std::string& path, std::vector<std::string>& comps, Resolved& r,
                          bool& parentOk) {
  if (int32_t e = Parse(path, comps, false)) return e;
  return Walk(comps, r, parentOk);
}

// Reports through r and parentOk; the return value is kFsOk on every path. Each name is matched
// without case against the real entries and the host's own spelling is collected in r.host. An
// empty comps resolves to the root, an existing folder.
int32_t FlashDisk::Walk(const std::vector<std::string>& comps, Resolved& r, bool& parentOk) {
  r = Resolved{};
  parentOk = true;
  r.exists = true;
  r.isDir = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    const bool last = i + 1 == comps.size();
    const std::string dir = HostPath(r.host);
    bool found = false;
    for (const HostChild& c : Children(dir)) {
      if (!SameName(ToWireName(c.name), comps[i])) continue;
      r.host.push_back(c.name);
      r.isDir = c.isDir;
      if (MetaOf(r.host, c.isDir, c.mtime).attr & kAttrTrash) r.inTrash = true;
      found = true;
      break;
    }
    r.wire.push_back(comps[i]);
    if (!found) {
      r.exists = false;
      r.isDir = false;
      // The name is not among the served children, yet something else on the host may hold it.
      // Callers that create must refuse then, or they would replace a link or a device.
      r.blocked = last && NameTakenOnHost(dir, comps[i]);
      // The wanted name is still appended, so that with a good parent r.host is the path where the
      // entry can be created.
      r.host.push_back(ToHostName(comps[i]));
      if (!last) parentOk = false;
      return kFsOk;
    }
    // A file or a trashed folder in the middle ends the walk as if the path did not exist. What
    // lies inside a trashed folder thus cannot be addressed on its own.
    if (!last && (!r.isDir || r.inTrash)) {
      parentOk = false;
      r.exists = false;
      return kFsOk;
    }
  }
  return kFsOk;
}

// Trashed children do not count, so a folder whose contents were all deleted can be removed.
bool FlashDisk::HasLiveChildren(const std::string& hostDir, const std::vector<std::string>& host) {
  for (const HostChild& c : Children(hostDir)) {
    auto h = host;
    h.push_back(c.name);
    if (!(MetaOf(h, c.isDir, c.mtime).attr & kAttrTrash)) return true;
  }
  return false;
}

// Counts files and folders at every depth, trashed ones included: they hold their place in the
// name table until they are purged.
int FlashDisk::EntryCount() {
  int n = 0;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    for (const HostChild& c : Children(dir)) {
      ++n;
      if (c.isDir) walk(dir + "/" + c.name);
    }
  };
  walk(root_);
  return n;
}

// Sums file sizes in 512-byte sectors, each rounded up: 1 byte takes one sector, 513 bytes take
// two. The trash state is inherited, so a file without a mark inside a trashed folder counts as
// trash. Folders themselves take no sectors.
uint64_t FlashDisk::Usage(bool trash) {
  uint64_t sectors = 0;
  std::function<void(const std::vector<std::string>&, bool)> walk =
      [&](const std::vector<std::string>& host, bool inTrash) {
        for (const HostChild& c : Children(HostPath(host))) {
          auto h = host;
          h.push_back(c.name);
          const bool t = inTrash || (MetaOf(h, c.isDir, c.mtime).attr & kAttrTrash);
          if (c.isDir)
            walk(h, t);
          else if (t == trash)
            sectors += (c.size + 511) / 512;
        }
      };
  walk({}, false);
  return sectors;
}

// Deletes a trashed object for good, with its index entries, to free its name. Does nothing for a
// live or missing entry, so callers may pass whatever Walk found.
void FlashDisk::PurgeTrashed(const Resolved& r) {
  if (!r.exists || !r.inTrash) return;
  std::error_code ec;
  std::filesystem::remove_all(HostPath(r.host), ec);
  DropMeta(r.host, true);
}

int32_t FlashDisk::List(const std::string& pathMask, uint32_t attrMask,
                        std::vector<FlashEntry>& out) {
  out.clear();
  std::vector<std::string> comps;
  if (int32_t e = Parse(pathMask, comps, true)) return e;
  if (comps.empty()) return kFsBadPath;
  // The last component is the mask; what remains names the folder, and an empty rest is the root.
  const std::string mask = comps.back();
  comps.pop_back();
  Resolved dir;
  bool parentOk = true;
  Walk(comps, dir, parentOk);
  if (!parentOk || !dir.exists || !dir.isDir || dir.inTrash) return kFsNoDir;
  // Folders below the root start with "." and "..", whatever the mask or the attributes asked for.
  if (!comps.empty()) {
    struct stat st {};
    ::lstat(HostPath(dir.host).c_str(), &st);
    const uint32_t stamp = MetaOf(dir.host, true, st.st_mtime).stamp;
    out.push_back({".", kAttrDir, stamp, 0});
    out.push_back({"..", kAttrDir, stamp, 0});
  }
  for (const HostChild& c : Children(HostPath(dir.host))) {
    auto h = dir.host;
    h.push_back(c.name);
    const Meta m = MetaOf(h, c.isDir, c.mtime);
    const bool trash = m.attr & kAttrTrash;
    // The folder bit is taken from the host entry, not from the index.
    uint32_t attr = (m.attr & ~kAttrDir) | (c.isDir ? kAttrDir : 0);
    bool take;
    if (trash)
      take = attrMask & kAttrTrash;
    else if (attrMask & kAttrTrash)
      take = c.isDir;  // a trash search descends into live folders
    else
      take = (attr & (kAttrHidden | kAttrSystem | kAttrDir) & ~attrMask) == 0;
    const std::string name = ToWireName(c.name);
    if (!take || !MaskMatches(mask, name)) continue;
    out.push_back({name, attr, m.stamp, c.isDir ? 0 : c.size});
  }
  return kFsOk;
}

int32_t FlashDisk::Check(const std::string& path) {
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  return comps.empty() || !r.exists || r.isDir || r.inTrash ? kFsNoFile : kFsOk;
}

int32_t FlashDisk::DeleteFile(const std::string& path) {
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  if (comps.empty() || !r.exists || r.isDir || r.inTrash) return kFsNoFile;
  struct stat st {};
  ::lstat(HostPath(r.host).c_str(), &st);
  // Starts from the current values so that the attributes and stamp survive in the index for
  // Restore.
  Meta m = MetaOf(r.host, false, st.st_mtime);
  m.attr |= kAttrTrash;
  SetMeta(r.host, m);
  return kFsOk;
}

int32_t FlashDisk::Restore(const std::string& path, bool dir) {
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  // The missing code depends on what was asked for. It also answers an entry of the other kind and
  // one that is not in the trash.
  const int32_t missing = dir ? kFsNoDir : kFsNoFile;
  if (comps.empty() || !parentOk || !r.exists || r.isDir != dir) return missing;
  struct stat st {};
  ::lstat(HostPath(r.host).c_str(), &st);
  Meta m = MetaOf(r.host, dir, st.st_mtime);
  if (!(m.attr & kAttrTrash)) return missing;
  m.attr &= ~kAttrTrash;
  SetMeta(r.host, m);
  return kFsOk;
}

// Renames or moves a file or a folder. The source is judged before the target, so a missing source
// is reported first.
int32_t FlashDisk::Rename(const std::string& from, const std::string& to) {
  std::vector<std::string> fc, tc;
  if (int32_t e = Parse(from, fc, false)) return e;
  if (int32_t e = Parse(to, tc, false)) return e;
  if (fc.empty() || tc.empty()) return kFsRoot;
  Resolved f, t;
  bool fOk = true, tOk = true;
  Walk(fc, f, fOk);
  if (!f.exists || f.inTrash) return kFsNoFile;
  Walk(tc, t, tOk);
  if (!tOk) return kFsNoDir;
  if (t.blocked) return kFsBadName;
  // A target that continues the source's own path would put a folder inside itself: "Z3:\A" to
  // "Z3:\A\B" gives [A] and [A, B]. The length test lets a rename onto itself through.
  if (t.host.size() > f.host.size() && std::equal(f.host.begin(), f.host.end(), t.host.begin()))
    return kFsIntoOwnSub;
  // Names match without case, so "Foo" to "FOO" finds the source as its own target. That is
  // neither a clash nor something to purge.
  const bool same = t.exists && t.host == f.host;
  if (t.exists && !t.inTrash && !same) return kFsNameExists;
  if (!same) PurgeTrashed(t);
  auto target = t.host;
  // Walk returned the existing spelling if the target was found; the requested one has to replace
  // it, or a change of case would do nothing.
  target.back() = ToHostName(tc.back());
  if (::rename(HostPath(f.host).c_str(), HostPath(target).c_str()) != 0) return kFsBadName;
  // The index follows once the host rename has succeeded, and takes along all entries beneath a
  // folder.
  RenameMeta(Key(f.host), Key(target));
  return kFsOk;
}

int32_t FlashDisk::CreateDir(const std::string& path) {
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  if (comps.empty()) return kFsDirExists;
  if (!parentOk) return kFsNoDir;
  if (r.blocked) return kFsBadName;
  if (r.exists && !r.inTrash) return r.isDir ? kFsDirExists : kFsNameExists;
  // Purging comes before the count, so the places the old object held are free for the new folder,
  // and before mkdir, which fails on a name in use.
  PurgeTrashed(r);
  if (maxEntries_ > 0 && EntryCount() >= maxEntries_) return kFsTableFull;
  r.host.back() = ToHostName(comps.back());
  if (::mkdir(HostPath(r.host).c_str(), 0755) != 0) return kFsBadName;
  SetMeta(r.host, Meta{kAttrDir, DosStamp(std::time(nullptr))});
  return kFsOk;
}

int32_t FlashDisk::RemoveDir(const std::string& path) {
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  if (comps.empty()) return kFsRoot;
  if (!r.exists || !r.isDir || r.inTrash) return kFsNoDir;
  // Checked on live entries only. Trashed contents stay where they are and go with the folder.
  if (HasLiveChildren(HostPath(r.host), r.host)) return kFsNotEmpty;
  struct stat st {};
  ::lstat(HostPath(r.host).c_str(), &st);
  Meta m = MetaOf(r.host, true, st.st_mtime);
  m.attr |= kAttrTrash;
  SetMeta(r.host, m);
  return kFsOk;
}

// The objects in the trash, each once: a trashed folder stands for everything in it.
std::vector<std::vector<std::string>> FlashDisk::TrashObjects() {
  std::vector<std::vector<std::string>> found;
  std::function<void(const std::vector<std::string>&)> walk =
      [&](const std::vector<std::string>& host) {
        for (const HostChild& c : Children(HostPath(host))) {
          auto h = host;
          h.push_back(c.name);
          // No descent below a trashed folder: a file deleted earlier inside it is not listed
          // again, and EmptyTrash does not meet paths it has already removed.
          if (MetaOf(h, c.isDir, c.mtime).attr & kAttrTrash)
            found.push_back(h);
          else if (c.isDir)
            walk(h);
        }
      };
  walk({});
  return found;
}

int32_t FlashDisk::EmptyTrash(const std::function<void(uint32_t, uint32_t)>& progress) {
  // The list is complete before anything is removed, which gives progress its fixed total; it runs
  // from 1 to n.
  const auto found = TrashObjects();
  const auto n = static_cast<uint32_t>(found.size());
  for (uint32_t i = 0; i < n; ++i) {
    std::error_code ec;
    std::filesystem::remove_all(HostPath(found[i]), ec);
    DropMeta(found[i], true);
    if (progress) progress(i + 1, n);
  }
  return kFsOk;
}

int32_t FlashDisk::TrashCount(int32_t& count) {
  count = static_cast<int32_t>(TrashObjects().size());
  return kFsOk;
}

void FlashDisk::Space(int32_t& disk, int32_t& data, int32_t& free, int32_t& trash) {
  // All figures are sectors of 512 bytes, so 64 MiB is 131072, and are capped at the largest
  // int32_t.
  const uint64_t d = diskBytes_ / 512, used = Usage(false), t = Usage(true);
  disk = static_cast<int32_t>(std::min<uint64_t>(d, 0x7FFFFFFF));
  data = static_cast<int32_t>(std::min<uint64_t>(used, 0x7FFFFFFF));
  trash = static_cast<int32_t>(std::min<uint64_t>(t, 0x7FFFFFFF));
  // Trash still occupies the disk. The comparison comes first because the unsigned subtraction
  // would wrap when the folder holds more than the disk size.
  free = used + t >= d ? 0 : static_cast<int32_t>(std::min<uint64_t>(d - used - t, 0x7FFFFFFF));
}

int32_t FlashDisk::OpenRead(const std::string& path, std::string& host, uint64_t& size) {
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  if (comps.empty() || !r.exists || r.isDir || r.inTrash) return kFsNoFile;
  host = HostPath(r.host);
  struct stat st {};
  // Looks at the final path once more without following a link, as the host entry may have changed
  // since Walk.
  if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kFsNoFile;
  size = static_cast<uint64_t>(st.st_size);
  return kFsOk;
}

int32_t FlashDisk::BeginWrite(const std::string& path, uint32_t attr, uint32_t stamp, uint64_t size,
                              std::string& tempHost) {
  // One write can be pending at a time. An unfinished earlier one is dropped here, even if this
  // call is then refused.
  AbortWrite();
  std::vector<std::string> comps;
  Resolved r;
  bool parentOk = true;
  if (int32_t e = Lookup(path, comps, r, parentOk)) return e;
  if (comps.empty()) return kFsBadName;
  if (!parentOk) return kFsNoDir;
  if (r.blocked) return kFsBadName;
  uint64_t replaced = 0;
  if (r.exists && !r.inTrash) {
    if (r.isDir) return kFsBadName;
    struct stat st {};
    ::lstat(HostPath(r.host).c_str(), &st);
    if (MetaOf(r.host, false, st.st_mtime).attr & kAttrReadOnly) return kFsReadOnly;
    // The old file's sectors will be freed by the rename, so they count as room: with 10 free and
    // 4 replaced, 14 sectors fit. Replacing also skips the table limit, since no entry is added.
    replaced = (static_cast<uint64_t>(st.st_size) + 511) / 512;
  } else if (maxEntries_ > 0 && EntryCount() >= maxEntries_) {
    return kFsTableFull;
  }
  int32_t disk, data, free, trash;
  Space(disk, data, free, trash);
  if ((size + 511) / 512 > static_cast<uint64_t>(free) + replaced) return kFsDiskFull;
  auto parent = r.host;
  parent.pop_back();
  // The same folder keeps the later rename within one file system, and the leading dot hides the
  // file from listings.
  std::string tmpl = HostPath(parent) + "/.vrkfs-w-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return kFsDiskFull;
  ::close(fd);
  writeTemp_ = tmpl;
  writeHost_ = r.host;
  // Overwriting a live file keeps its host spelling; a new spelling would leave two files whose
  // names match each other.
  writeHost_.back() = r.exists && !r.inTrash ? r.host.back() : ToHostName(comps.back());
  // The trash and folder bits are not the sender's to set, so they are masked out.
  writeMeta_ = Meta{(attr & ~(kAttrTrash | kAttrDir)), stamp};
  // A trashed object of the same name gives way to the new file.
  if (r.exists && r.inTrash) PurgeTrashed(r);
  tempHost = writeTemp_;
  return kFsOk;
}

int32_t FlashDisk::CommitWrite() {
  // Without a pending write there is nothing to commit, for instance after AbortWrite.
  if (writeTemp_.empty()) return kFsAborted;
  const std::string target = HostPath(writeHost_);
  const bool ok = ::rename(writeTemp_.c_str(), target.c_str()) == 0;
  writeTemp_.clear();
  if (!ok) return kFsDiskFull;
  // Stored after the rename, so the new attributes and stamp are recorded only for a file that is
  // in place.
  SetMeta(writeHost_, writeMeta_);
  return kFsOk;
}

// Harmless without a pending write. CommitWrite clears writeTemp_, so a later call does not touch
// the committed file.
void FlashDisk::AbortWrite() {
  if (!writeTemp_.empty()) ::unlink(writeTemp_.c_str());
  writeTemp_.clear();
}

}  // namespace vrk::fm::sim
