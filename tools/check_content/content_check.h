// Checks a content folder against what the program reads: the question files,
// the comments file, the answer key and topics files, and the pictures.
#pragma once

#include <string>
#include <vector>

enum class ProblemKind {
  FolderPathTooLong,     // the folder cannot be the program's folder
  MissingFolder,         // Texts missing (error) or Pic missing (note)
  MissingFile,           // a question file or the comments file
  NotAFile,              // a folder, FIFO or device where a file should be
  LineTooLong,           // longer than its field after the line end is cut
  LastLineWithoutEnd,    // the program cuts its last character instead
  WindowsLineEnds,       // CR LF throughout (note)
  MixedLineEnds,         // CR LF and LF in one file (note)
  LoneCarriageReturn,    // a CR not followed by LF stays in the text
  NulByte,               // the text ends early at a NUL byte
  UndefinedByte,         // 0x98, which CP1251 leaves undefined
  EmptyQuestion,         // no question text
  FewerThanTwoAnswers,
  AnswerAfterEmptySlot,  // shuffling stops counting at the empty slot
  RightAnswerMissing,    // the key names an answer the file does not have
  RightAnswerBehindGap,  // the key names an answer shuffling never counts
  LinesNotRead,          // lines after the last one the program reads (note)
  CommentLineCount,      // not exactly 800 lines
  PictureUndecodable,
  PictureTooLarge,       // beyond 520 x 200: only the top-left part is drawn
  PictureOverBand,       // beyond 240 x 92: the boxes cover part of it (note)
  StrayFile,             // a file the program never reads (note)
  ScreenLaidOutAgain,    // the boxes fit above the bar only measured anew (note)
  ScreenNeverFits,       // a box lies below the bar even at the smallest text size
  KeyFileDamaged,        // Texts/key.txt not 40 lines of 20 digits 1..5
  TopicsFileDamaged,     // a line of Texts/topics.txt the trainer cannot use
  TopicUnknownQuestion,  // a question of topics.txt that does not exist (or twice)
  SignsFileDamaged,      // Signs/signs.txt not whole: the trainer lists no sign
};

enum class Severity { Error, Note };

struct ContentProblem {
  std::string file;  // relative to the content folder, '/' separators
  int line;          // 1-based; 0 for the file as a whole
  Severity severity;
  ProblemKind kind;
  std::string what;
};

struct ContentReport {
  std::vector<ContentProblem> problems;
  int questionFiles = 0;  // question files found
  int pictures = 0;       // picture files found for questions
  long long commentLines = 0;  // lines of the comments file
  int Errors() const;
  int Notes() const;
};

// Checks the folder dir (the folder the program would run from).
ContentReport CheckContent(const std::string& dir);

// "dir/file:line: error: what" (no ":line" for the file as a whole).
std::string FormatProblem(const std::string& dir, const ContentProblem& problem);
std::string FormatSummary(const ContentReport& report);
