// Reading a question from the content folder into the question bank.
#pragma once

#include <cstdio>

#include "platform/win.h"

// Raised by the field copy when a text does not fit its field.
struct FieldCopyFault {};

// dst := src when it fits in size bytes with its terminator; otherwise dst
// becomes empty and FieldCopyFault is raised.
void CopyField(char* dst, std::size_t size, const char* src);

// Next line of a content stream without its last character, or "" at the end.
// The text lives in a buffer of 1000 bytes reused by every call.
const char* ReadContentLine(std::FILE* stream);

// Loads the question at the current position: window title, picture probe,
// texts, RightSlot in training (shuffled when asked), answer cursor cleared.
void LoadQuestion();

// Tails of the content files, as the device writes them.
constexpr const char* QuestionFileTail = "\\Texts\\%d-%d.txt";
constexpr const char* PictureFileTail = "\\Pic\\%d-%d.gif";
constexpr const char* CommentsFileTail = "\\Texts\\comments.txt";
