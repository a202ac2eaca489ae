/*
 * Finds a data file by trying fixed places in order and returning the first regular file. Where
 * the executable lies decides which places are tried; an empty result means none had it.
 */
#include "platform/data_file.h"

#include <filesystem>
#include <system_error>

namespace vrk {

namespace {

// The error_code overload makes an unreadable or missing path count as false instead of throwing.
bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// Compares path text alone, without resolving links: /a/b/x under /a/b gives "x", while /a/c gives
// "../c" and fails.
bool Under(const std::filesystem::path& path, const std::filesystem::path& dir) {
  const auto rel = path.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string InstalledDataFolder(const std::string& exe) {
  const auto bin = std::filesystem::path(exe).lexically_normal().parent_path();
  return (bin / VRK_DATA_FROM_BIN).lexically_normal().string();
}

std::string DataFile(const std::string& name) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the empty exe leaves just the install's data folder to search.
  return DataFile(name, ec ? std::string() : exe.string());
}

std::string DataFile(const std::string& name, const std::string& exe) {
  if (name.empty()) return {};
  const std::filesystem::path program = std::filesystem::path(exe).lexically_normal();
  // A program of the build tree reads the data it was built with, not an older install's.
  if (!exe.empty() && Under(program, VRK_BUILD_TREE)) {
    const std::filesystem::path source = std::filesystem::path(VRK_SOURCE_DATA) / name;
    return IsFile(source) ? source.string() : std::string();
  }
  if (!exe.empty()) {
    const std::filesystem::path installed = InstalledDataFolder(exe) + "/" + name;
    if (IsFile(installed)) return installed.string();
  }
  if (const std::filesystem::path prefix = VRK_INSTALL_DATA; IsFile(prefix / name))
    return (prefix / name).string();
  return {};
}

}  // namespace vrk
