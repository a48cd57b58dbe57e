// Opening a file for reading, the one way the program, the content checker and
// the fuzzers do it.
#pragma once

#include <sys/stat.h>

// A read-only descriptor of path when it is a regular file (or a link to one);
// -1 otherwise. A folder, FIFO or device counts as a file that cannot be
// opened: the open never waits for a writer, and nothing endless is read.
// status, when given, receives what stands at path (st_mode 0 when the open
// itself failed, errno then telling why).
int OpenRegularFile(const char* path, struct stat* status = nullptr);

// The same, for a file of the user's own that the program keeps (the progress
// files, the option file): a symbolic link is followed only when the user or
// root made it, and nothing is read from a folder that another user owns and
// others may write, nor below one. Either counts as a file that cannot be
// opened (errno EPERM, which no read-only open of the system's gives; st_mode
// 0), as for the save, which refuses them too.
int OpenOwnRegularFile(const char* path, struct stat* status = nullptr);
