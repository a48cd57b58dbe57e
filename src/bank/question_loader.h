// Reading a question from the content folder into the question bank.
#pragma once

#include <cstdio>

#include "bank/question_bank.h"
#include "platform/win.h"

// Raised by the field copy when a text does not fit its field.
struct FieldCopyFault {};

// dst := src when it fits in size bytes with its terminator; otherwise dst
// becomes empty and FieldCopyFault is raised.
void CopyField(char* dst, std::size_t size, const char* src);

// Next line of a content stream without its last character, or "" at the end.
// The text lives in a buffer of 2048 bytes reused by every call.
const char* ReadContentLine(std::FILE* stream);

// Raised instead when a line is longer than LongestSkippedLine: the file is
// taken for broken and nothing after that line is read.
struct ContentFileBroken : FieldCopyFault {};

// The most of one overlong line that is read past, line end included.
constexpr std::size_t LongestSkippedLine = 64 * 1024;

// Fills a field of size bytes from the next content line by the field copy
// rule. A line too long for the line buffer would come back in pieces: its
// rest is skipped, so the following lines keep their places, and the field
// counts as too long (emptied, FieldCopyFault raised); a line longer than
// LongestSkippedLine raises ContentFileBroken, and the caller reads no more.
void ReadContentField(std::FILE* stream, char* field, std::size_t size);

// path := ContentDir + tail (UTF-8, written as on the device) in MAX_PATH
// units; false, and path empty, when it does not fit.
bool ContentPath(WCHAR* path, const char* tail);

// The question file of (ticket, question) is there and opens for reading.
bool QuestionFileOpens(int ticket, int question);

// Loads the question at the current position: window title, picture probe,
// texts, RightSlot in training (shuffled when asked), answer cursor cleared.
void LoadQuestion();
// How many questions LoadQuestion has loaded in this run: a paint can tell a
// question just loaded from one already on the screen.
extern std::uint32_t QuestionLoads;

// Whether the question's picture band is shown: it has a picture, or the set it
// was imported from names one it does not have (Pic/<t>-<q>.missing), which the
// band then says.
bool HasPictureBand(const QuestionRecord& record);
bool PictureMissingFromSet(const QuestionRecord& record);

// Tails of the content files, as the device writes them.
constexpr const char* QuestionFileTail = "\\Texts\\%d-%d.txt";
constexpr const char* PictureFileTail = "\\Pic\\%d-%d.gif";
constexpr const char* MissingPictureFileTail = "\\Pic\\%d-%d.missing";
constexpr const char* CommentsFileTail = "\\Texts\\comments.txt";
