// One demonstration question composed from the topics, fitted to the
// built-in answer key: the right answer stands on the line the key names.
#pragma once

#include <string>
#include <vector>

#include "demo_pictures.h"

struct DemoQuestion {
  std::vector<std::string> lines;  // UTF-8: the question, then 2..5 answers
  std::string comment;             // UTF-8
  PictureKind picture = PictureKind::None;
  int variant = 0;
};

DemoQuestion ComposeDemoQuestion(int ticket, int question);

// The CP1251 bytes of the whole question file and of the comments file. False
// when a text cannot be written in CP1251 or does not fit the program's fields.
bool EncodeQuestionFile(const DemoQuestion& q, std::string& bytes);
bool EncodeCommentsFile(std::string& bytes);

// Writes the demonstration content folder under dir: Texts/ and Pic/. Pictures
// of questions that have none are removed, so a folder written earlier holds
// exactly this content. Returns the number of pictures, or -1 with a message in
// error.
int WriteDemoContent(const std::string& dir, std::string& error);
