// Where the program reads its content (Texts\, Pic\) and keeps its progress
// (result.dat). A program folder that holds Texts\ keeps both beside the
// program: a portable folder, and the build folder. An installed copy follows
// the XDG base-directory rules: the content is the first of
// $XDG_DATA_HOME/marvik and each $XDG_DATA_DIRS folder + /marvik that holds
// Texts\, the progress is kept in $XDG_DATA_HOME/marvik.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win.h"

// The variables the search reads; null when unset.
struct XdgVariables {
  const char* dataHome;  // XDG_DATA_HOME
  const char* dataDirs;  // XDG_DATA_DIRS
  const char* home;      // HOME
};
XdgVariables CurrentXdgVariables();

struct DataFolders {
  std::string content;
  std::string progress;  // empty when the user has no data folder that fits
};

// Folders of at most capacity - 1 UTF-16 units (the program's path buffers):
// a content folder that does not fit is passed over. With no content found
// anywhere, the content folder is the user's own, where it belongs (or, for a
// user without one, the program folder).
DataFolders FindDataFolders(const std::string& programDir, const XdgVariables& env,
                            std::size_t capacity);

// Makes folder and its missing parents, each new one private to the user (0700,
// as the XDG rules ask). True when folder is a folder afterwards.
bool MakeFolderPath(const WCHAR* folder);

// Holds the content and progress folders for the program's run, so no import
// replaces them under it (platform/folder_use.h). A progress folder of the
// user's data folders (not the program folder) is made first, as its first
// save would make it, so that it is held from the start too. False, told on
// standard error, when an import into one of them runs throughout the wait.
bool HoldDataFolders(const WCHAR* contentDir, const WCHAR* progressDir, const WCHAR* programDir);
