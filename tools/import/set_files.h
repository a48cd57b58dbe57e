// Reading the set's files (tickets, pictures) the one way the program and the
// checker open files: only a regular file, so a FIFO, folder or device in its
// place is turned away at once instead of blocking or misleading the tool.
#pragma once

#include <QByteArray>

#include <string>

// A real ticket file is under 100 KiB and a picture a few MiB.
constexpr long long LargestSetFile = 64LL << 20;

enum class SetFileRead { Read, Missing, Refused };

// The whole of the regular file at path into bytes. Missing when nothing is
// there; Refused, with what is wrong in problem ("is a folder, not a file",
// ...), when it is no regular file, larger than LargestSetFile or cannot be read.
SetFileRead ReadSetFile(const std::string& path, QByteArray& bytes, std::string& problem);
