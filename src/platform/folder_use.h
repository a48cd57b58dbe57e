// One content folder, one writer. A running trainer holds its content and
// progress folders, and every folder above them, with a shared lock for as
// long as it runs; an import takes the folder it replaces with an exclusive
// one. So an import never replaces (nor carries away) a folder a trainer reads
// or saves in, and a trainer that starts while an import replaces its folder
// waits for the new one instead of reading the old.
#pragma once

#include <string>

// Holds folder and every folder above it, as their links resolve now, until
// the process ends; waits up to FolderInUseWait() while an import holds one of
// them. True when held, also when there is nothing to lock (folder missing, a
// file system without locks); false when an import held one throughout the
// wait, *busy then naming it.
bool HoldFolderInUse(const std::string& folder, std::string* busy);

// The wait: longer than an import of a whole set takes. Tests set it (0: the
// default again).
int FolderInUseWait();
void SetFolderInUseWait(int ms);

// Who keeps an import from the folder open at fd.
enum class FolderUse {
  Free,           // the exclusive lock is taken: the import may replace it
  OpenInTrainer,  // a trainer holds it (or a folder below it)
  BeingImported,  // another import holds it
  Unlockable,     // the lock itself failed (errno tells why)
};
FolderUse LockFolderForReplacing(int fd);

// Releases the folders this process holds: its last save into them is done.
void ReleaseFoldersInUse();
