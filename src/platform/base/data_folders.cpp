// The content and progress folders of a portable or an installed copy.
#include "platform/data_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/files.h"
#include "platform/folder_use.h"

namespace {

constexpr const char* ProgramFolderName = "/marvik";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder counts as content when it has a Texts subfolder; nothing inside that is looked at.
bool HoldsTexts(const std::string& folder) { return IsFolder(folder + "/Texts"); }

// Tries the real conversion into a buffer of the caller's size, so a path that is too long is
// turned down here and not cut later. A capacity of 0 fits nothing.
bool Fits(const std::string& folder, std::size_t capacity) {
  std::vector<WCHAR> wide(capacity ? capacity : 1);
  return capacity && Utf8ToWide(folder.c_str(), wide.data(), capacity) >= 0;
}

// The rules ignore a relative path in these variables.
bool Absolute(const char* path) { return path && path[0] == '/'; }

// Takes the data variable first, then the home variable, then the home folder of the user
// database; empty when none is absolute. "/home/u/" gives "/home/u/.local/share", and "/" gives
// "/.local/share" without a double slash.
std::string DataHome(const XdgVariables& env) {
  if (Absolute(env.dataHome)) return env.dataHome;
  std::string home = Absolute(env.home) ? env.home : "";
  if (home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user && Absolute(user->pw_dir))
      home = user->pw_dir;
  }
  if (home.empty()) return {};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return (home == "/" ? "" : home) + "/.local/share";
}

// Keeps the order of the list, which is the order of the search, and drops empty and relative
// parts. "/" is stored as an empty string because a name with a leading slash is added to it:
// "/a/:b:/" gives "/a" and "".
std::vector<std::string> DataDirs(const XdgVariables& env) {
  const std::string list =
      env.dataDirs && env.dataDirs[0] ? env.dataDirs : "/usr/local/share/:/usr/share/";
  std::vector<std::string> dirs;
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(begin, end - begin);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir[0] == '/') dirs.push_back(dir == "/" ? "" : dir);
    begin = end + 1;
  }
  return dirs;
}

}  // namespace

// The pointers belong to the environment and are null for unset variables; a later change of the
// environment may invalidate them.
XdgVariables CurrentXdgVariables() {
  return {std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME")};
}

// A program folder with texts serves as both folders. Otherwise progress goes under the user's
// data home, and content is the first candidate that has texts, the user's own before the shared
// ones.
DataFolders FindDataFolders(const std::string& programDir, const XdgVariables& env,
                            std::size_t capacity) {
  if (HoldsTexts(programDir)) return {programDir, programDir};

  DataFolders found;
  const std::string dataHome = DataHome(env);
  // Progress stays empty when there is no data home or its path does not fit.
  if (!dataHome.empty() && Fits(dataHome + ProgramFolderName, capacity))
    found.progress = dataHome + ProgramFolderName;

  std::vector<std::string> candidates;
  if (!dataHome.empty()) candidates.push_back(dataHome + ProgramFolderName);
  for (const std::string& dir : DataDirs(env)) candidates.push_back(dir + ProgramFolderName);
  for (const std::string& candidate : candidates) {
    if (Fits(candidate, capacity) && HoldsTexts(candidate)) {
      found.content = candidate;
      return found;
    }
  }
  // With no texts anywhere, content still gets a path: the progress folder, or the program's own
  // when that is empty.
  found.content = found.progress.empty() ? programDir : found.progress;
  return found;
}

bool MakeFolderPath(const WCHAR* folder) {
  char buffer[4 * MAX_PATH + 4];
  if (WideToUtf8(folder, buffer, sizeof buffer) < 0 || buffer[0] != '/') return false;
  // Made only where the user's saves may go: never through another user's
  // link, nor inside a folder others may change.
  std::string path;
  if (TrustedFolder(buffer, &path).error) return false;
  // Makes the path from the top down: "/a/b" makes "/a", then "/a/b". The search starts at 1 to
  // pass over the root slash, and the last turn, with npos, takes the whole path.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // EEXIST is accepted because another process may make the folder between the check and mkdir.
    // If the name is a file instead, a deeper mkdir or the final check fails.
    if (!IsFolder(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return IsFolder(path);
}

bool HoldDataFolders(const WCHAR* contentDir, const WCHAR* progressDir, const WCHAR* programDir) {
  // Made before the loop so that there is a folder to hold. A failure here does not stop the start
  // by itself.
  if (progressDir[0] && WideCompare(progressDir, programDir) != 0) MakeFolderPath(progressDir);
  for (const WCHAR* dir : {contentDir, progressDir}) {
    char folder[4 * MAX_PATH + 4];
    // An empty or unconvertible path is passed over and does not count as busy.
    if (!dir[0] || WideToUtf8(dir, folder, sizeof folder) < 0) continue;
    std::string busy;
    if (HoldFolderInUse(folder, &busy)) continue;
    std::fprintf(stderr, "marvik: an import into %s is running: start again when it has ended\n",
                 busy.empty() ? folder : busy.c_str());
    std::fflush(stderr);
    return false;
  }
  return true;
}
