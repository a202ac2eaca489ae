/*
 * Works out the program folder afresh on each call, from the environment first and the password
 * database last, so a changed variable takes effect at the next call. ProgramFile goes through
 * ProgramFolder, so merely asking for a path can create the folder. A failure to create it is not
 * reported to the caller.
 */
#include "platform/program_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vrk {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Starts at 1 to skip the root slash: "/a/b" makes "/a", then "/a/b". Parents that exist give
// EEXIST and are passed over.
void MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
    }
  }
}

std::string StripSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string ProgramFolder() {
  std::string folder = Env("VRKWIN_HOME");
  if (folder.empty()) {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    std::string xdg = Env("XDG_DATA_HOME");
    folder = (!xdg.empty() && xdg[0] == '/') ? StripSlashes(xdg) + "/vrkwin"
                                             : StripSlashes(HomeFolder()) + "/.local/share/vrkwin";
  }
  folder = StripSlashes(folder);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) MakeFolders(folder);
  return folder;
}

std::string ProgramFile(const std::string& name) {
  return ProgramFolder() + "/" + name;
}

}  // namespace vrk
