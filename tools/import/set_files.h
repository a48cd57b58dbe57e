// Reading the set's files (tickets, pictures) the one way the program and the
// checker open files: only a regular file, so a FIFO, folder or device in its
// place is turned away at once instead of blocking or misleading the tool.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <string>

// The largest file of each kind the tool reads. A real ticket or topic file is
// under 100 KiB, a whole set in one file a few MiB, a picture some tens of KiB.
// The bounds keep the tool's memory under 100 MiB whatever the input: a JSON
// file is held with its parsed document, a picture with its decoded pixels.
struct SetFileKind {
  long long largest;  // bytes
  const char* what;   // "a ticket file", ...
};
constexpr SetFileKind TicketFileKind{4LL << 20, "a ticket or topic file"};
constexpr SetFileKind WholeSetFileKind{16LL << 20, "a whole set in one file"};
constexpr SetFileKind PictureFileKind{16LL << 20, "a picture"};

enum class SetFileRead { Read, Missing, Refused };

// The whole of the regular file at path into bytes. Missing when nothing is
// there; Refused, with what is wrong in problem ("is a folder, not a file",
// ...), when it is no regular file, larger than kind allows or cannot be read.
// found, when given, receives what stands at path.
SetFileRead ReadSetFile(const std::string& path, const SetFileKind& kind, QByteArray& bytes,
                        std::string& problem, struct stat* found = nullptr);
