// Inside the platform: what the regular-file open, the trust checks of links
// and folders, and the safe save share.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/win.h"

// The path in UTF-8, or empty when it does not convert.
std::string Utf8Path(const WCHAR* path);

// The descriptor of the regular file at path, opened read-only with flags
// besides; -1 otherwise (see OpenRegularFile).
int OpenRegular(const char* path, int flags, struct stat* status);

// The folder of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

inline int LastError() { return errno != 0 ? errno : EIO; }

// Why a file is not read or written: the system's error, and for a refusal of
// the program's own what it refused.
struct Refusal {
  int error = 0;
  const char* what = nullptr;
};

// Where a read or a save of path goes: path itself, or where its links lead
// when the user or root made them; a refusal when they lead through a folder
// others may change or through a link of another user's.
Refusal TrustedTarget(const std::string& path, std::string* target);

// The folder with every link on the way resolved into *real, when each link
// was made by the user or root and no folder on the way, itself included, is
// another user's that others may write (root's shared sticky folders, such as
// /tmp, excepted); names that do not exist yet are kept as given.
Refusal TrustedFolder(const std::string& folder, std::string* real);

// "Permission denied (a link another user made)": the error and what was refused.
std::string RefusalReason(const Refusal& r);
