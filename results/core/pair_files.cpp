#include "results/core/pair_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/replace_file.h"
#include "platform/small_file.h"
#include "platform/system_error.h"

namespace vrk {
namespace fs = std::filesystem;

std::string TempIndexName(const std::string& programDir, int instance) {
  return programDir + "DATA/dir" + std::to_string(instance) + ".vrk";
}

std::string TempDataName(const std::string& programDir, int instance) {
  return programDir + "DATA/out" + std::to_string(instance) + ".vrk";
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

PairNames SavedPairNames(const std::string& chosen, const char* indexExt, const char* dataExt) {
  const size_t nameStart = chosen.size() - FileNamePart(chosen).size();
  const size_t dot = chosen.rfind('.');
  const std::string base =
      dot != std::string::npos && dot >= nameStart ? chosen.substr(0, dot) : chosen;
  return {base + indexExt, base + dataExt};
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " '" + path + "': " + SystemErrorText(err);
}

}  // namespace

std::string FindPartner(const std::string& path, const std::string& ext) {
  const PairNames names = SavedPairNames(path, ext.c_str(), ext.c_str());
  if (FileExists(names.index)) return names.index;
  const fs::path wanted(names.index);
  const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const std::string key = Lower(wanted.filename().string());
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (Lower(it->path().filename().string()) == key && it->is_regular_file(ec))
      return wanted.has_parent_path() ? it->path().string() : it->path().filename().string();
  }
  return {};
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

namespace {

// Copies from into to, a staged name that is created anew (never through a link planted
// there); shown is the user's name of the file, which the texts give.
bool CopyWhole(const std::string& from, const std::string& to, const std::string& shown,
               std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = ErrnoText("Не открыть", from, errno);
    return false;
  }
  ::unlink(to.c_str());
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    error = ErrnoText("Не создать", shown, errno);
    ::close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText("Ошибка чтения", from, errno);
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = ErrnoText("Ошибка записи", shown, w < 0 ? errno : ENOSPC);
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok && ::fsync(out) != 0) {
    error = ErrnoText("Ошибка записи", shown, errno);
    ok = false;
  }
  if (::close(out) != 0 && ok) {
    error = ErrnoText("Ошибка записи", shown, errno);
    ok = false;
  }
  ::close(in);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

}  // namespace

bool MoveFileInto(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    error = ErrnoText("Не переименовать в", to, errno);
    return false;
  }
  const std::string part = to + ".part";
  if (!CopyWhole(from, part, to, error)) return false;
  if (::rename(part.c_str(), to.c_str()) != 0) {
    error = ErrnoText("Не переименовать в", to, errno);
    ::unlink(part.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

std::string SaveJournalName(const std::string& programDir, int instance) {
  return programDir + "DATA/save" + std::to_string(instance) + ".vrk";
}

namespace {

// The journal: the step, the index name and the data name, each ended by a zero byte.
const char kStaging[] = "stage";
const char kCommitting[] = "commit";
constexpr size_t kJournalLimit = 3 * 4096;

std::string Staged(const std::string& path) {
  return path + ".part";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder's entries on disk, so that a power cut after a step does not undo the step.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) {
    // A folder that cannot be synced (some network file systems) keeps the order of the
    // steps all the same; only a power cut could then undo the last one.
  }
  ::close(fd);
}

int WriteJournal(const std::string& journal, const char* step, const PairNames& names) {
  std::string bytes = step;
  bytes += '\0';
  bytes += names.index;
  bytes += '\0';
  bytes += names.data;
  bytes += '\0';
  return WriteFileReplacing(journal, bytes);
}

// A second name for the temporary file beside the target, or a copy where the target is on
// another file system (or one without links). The temporary pair stays whole either way.
bool StageFile(const std::string& from, const std::string& target, std::string& error) {
  const std::string staged = Staged(target);
  ::unlink(staged.c_str());
  if (::link(from.c_str(), staged.c_str()) == 0) return true;
  return CopyWhole(from, staged, target, error);
}

void Unstage(const PairNames& names) {
  ::unlink(Staged(names.index).c_str());
  ::unlink(Staged(names.data).c_str());
}

bool Present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The pair is in place: the temporary pair goes, and the journal last.
void EndSave(const PairNames& names, const std::string& tempIndex, const std::string& tempData,
             const std::string& journal) {
  SyncFolder(names.index);
  SyncFolder(names.data);
  ::unlink(tempIndex.c_str());
  ::unlink(tempData.c_str());
  SyncFolder(tempData);
  ::unlink(journal.c_str());
}

}  // namespace

bool SavePairFiles(const std::string& tempIndex, const std::string& tempData,
                   const PairNames& names, const std::string& journal, std::string& error) {
  auto fail = [&](bool unjournal) {
    Unstage(names);
    if (unjournal) ::unlink(journal.c_str());
    return false;
  };
  if (const int err = WriteJournal(journal, kStaging, names)) {
    error = ErrnoText("Ошибка записи", FolderOf(journal), err);
    return false;
  }
  if (!StageFile(tempIndex, names.index, error) || !StageFile(tempData, names.data, error))
    return fail(true);
  SyncFolder(names.index);
  SyncFolder(names.data);
  if (const int err = WriteJournal(journal, kCommitting, names)) {
    error = ErrnoText("Ошибка записи", FolderOf(journal), err);
    return fail(true);
  }
  // From here a kill leaves at worst a pair without its index, which the journal completes:
  // never the old index over the new data.
  if (::unlink(names.index.c_str()) != 0 && errno != ENOENT) {
    error = ErrnoText("Не удалить", names.index, errno);
    return fail(true);
  }
  if (::rename(Staged(names.data).c_str(), names.data.c_str()) != 0) {
    error = ErrnoText("Не создать", names.data, errno);
    return fail(true);
  }
  if (::rename(Staged(names.index).c_str(), names.index.c_str()) != 0) {
    error = ErrnoText("Не создать", names.index, errno);
    return fail(true);
  }
  EndSave(names, tempIndex, tempData, journal);
  return true;
}

InterruptedSave FinishInterruptedSave(const std::string& journal, const std::string& tempIndex,
                                      const std::string& tempData) {
  InterruptedSave result;
  ::unlink((journal + ".part").c_str());  // a journal killed while it was written
  std::string bytes;
  if (ReadSmallFile(journal, kJournalLimit, bytes) != 0) {
    if (Present(journal)) ::unlink(journal.c_str());  // unreadable or not a journal of ours
    return result;
  }
  std::vector<std::string> fields;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\0', at);
    if (end == std::string::npos) break;
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() != 3 || fields[1].empty() || fields[2].empty() ||
      (fields[0] != kStaging && fields[0] != kCommitting)) {
    ::unlink(journal.c_str());
    return result;
  }
  result.names = {fields[1], fields[2]};
  const PairNames& names = result.names;
  // The journal goes only once its step is done, so a kill in here is finished next time.
  if (fields[0] == kStaging) {
    // Killed before the old pair was touched: it stays, and so does the temporary pair.
    Unstage(names);
    ::unlink(journal.c_str());
    result.kind = InterruptedSave::Undone;
    return result;
  }
  auto fail = [&](const std::string& text) {
    result.kind = InterruptedSave::Failed;
    result.error = text;
    Unstage(names);
    ::unlink(journal.c_str());
    return result;
  };
  const std::string index = Staged(names.index), data = Staged(names.data);
  if (Present(index)) {
    if (Present(data)) {
      if (::unlink(names.index.c_str()) != 0 && errno != ENOENT)
        return fail(ErrnoText("Не удалить", names.index, errno));
      if (::rename(data.c_str(), names.data.c_str()) != 0)
        return fail(ErrnoText("Не создать", names.data, errno));
    } else if (!Present(names.data)) {
      return fail(SystemErrorMessage(names.data, ENOENT));
    }
    if (::rename(index.c_str(), names.index.c_str()) != 0)
      return fail(ErrnoText("Не создать", names.index, errno));
  }
  EndSave(names, tempIndex, tempData, journal);
  result.kind = InterruptedSave::Completed;
  return result;
}

namespace {

struct OpenFile {
  int fd = -1;
  off_t length = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Nothing more can be done when a cut back fails; the caller reports the write that failed.
void CutBack(int fd, off_t length) {
  if (::ftruncate(fd, length) != 0) return;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool Open(const std::string& path, bool truncate, OpenFile& f, std::string& error) {
  f.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
  if (f.fd < 0) {
    error = ErrnoText("Не открыть", path, errno);
    return false;
  }
  f.length = ::lseek(f.fd, 0, SEEK_END);
  if (f.length < 0) {
    error = ErrnoText("Не открыть", path, errno);
    return false;
  }
  return true;
}

}  // namespace

bool AppendFrame(const std::string& indexPath, const std::string& dataPath,
                 const std::array<uint8_t, kHeaderSize>* header, ResultIndexEntry& entry,
                 const std::vector<uint8_t>& record, std::string& error) {
  OpenFile index, data;
  if (!Open(indexPath, header != nullptr, index, error) ||
      !Open(dataPath, header != nullptr, data, error))
    return false;
  auto fail = [&](const std::string& path) {
    error = ErrnoText("Ошибка записи", path, errno);
    // Both files back to what they were; an entry never points past the data.
    CutBack(data.fd, data.length);
    CutBack(index.fd, index.length - index.length % kIndexEntrySize);
    return false;
  };
  // An index cut short by an earlier failure ends on a whole entry.
  if (index.length % kIndexEntrySize != 0) {
    index.length -= index.length % kIndexEntrySize;
    if (::ftruncate(index.fd, index.length) != 0 || ::lseek(index.fd, 0, SEEK_END) < 0)
      return fail(indexPath);
  }
  if (header && !WriteAll(data.fd, header->data(), header->size())) return fail(dataPath);
  const off_t offset = header ? static_cast<off_t>(header->size()) : data.length;
  // The index holds the offset in 32 bits: a record starting past them could never be read.
  if (offset > INT32_MAX) {
    errno = EFBIG;
    return fail(dataPath);
  }
  entry.offset = static_cast<int32_t>(offset);
  // Written, a record survives a killed program; the disk is waited for elsewhere (PairSync).
  if (!WriteAll(data.fd, record.data(), record.size())) return fail(dataPath);
  const auto bytes = EncodeIndexEntry(entry);
  if (!WriteAll(index.fd, bytes.data(), bytes.size())) return fail(indexPath);
  const int indexFd = index.fd, dataFd = data.fd;
  index.fd = data.fd = -1;
  const bool dataClosed = ::close(dataFd) == 0;
  const bool indexClosed = ::close(indexFd) == 0;
  if (!dataClosed || !indexClosed) {
    error = ErrnoText("Ошибка записи", dataClosed ? indexPath : dataPath, errno);
    OpenFile cut;
    std::string ignored;
    if (Open(dataPath, false, cut, ignored)) CutBack(cut.fd, data.length);
    OpenFile cutIndex;
    if (Open(indexPath, false, cutIndex, ignored)) CutBack(cutIndex.fd, index.length);
    return false;
  }
  return true;
}

bool AppendComment(const std::string& dataPath, const std::string& comment, std::string& error) {
  const int fd = ::open(dataPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText("Не открыть", dataPath, errno);
    return false;
  }
  const auto bytes = EncodeComment(comment);
  const bool ok = WriteAll(fd, bytes.data(), bytes.size());
  if (!ok) error = ErrnoText("Ошибка записи", dataPath, errno);
  if (::close(fd) != 0 && ok) {
    error = ErrnoText("Ошибка записи", dataPath, errno);
    return false;
  }
  return ok;
}

}  // namespace vrk
