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

bool CopyWhole(const std::string& from, const std::string& to, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = ErrnoText("Не открыть", from, errno);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    error = ErrnoText("Не создать", to, errno);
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
        error = ErrnoText("Ошибка записи", to, w < 0 ? errno : ENOSPC);
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok && ::fsync(out) != 0) {
    error = ErrnoText("Ошибка записи", to, errno);
    ok = false;
  }
  if (::close(out) != 0 && ok) {
    error = ErrnoText("Ошибка записи", to, errno);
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
  if (!CopyWhole(from, part, error)) return false;
  if (::rename(part.c_str(), to.c_str()) != 0) {
    error = ErrnoText("Не переименовать в", to, errno);
    ::unlink(part.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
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
