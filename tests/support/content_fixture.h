// A temporary content folder for a test: question files, comments, pictures,
// result.dat, with ProgramDir, ContentDir and ProgressDir pointing at it.
// Removed when the fixture ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ContentFolder {
 public:
  ContentFolder();  // creates the folder and points the program's folders at it
  ~ContentFolder();
  ContentFolder(const ContentFolder&) = delete;
  ContentFolder& operator=(const ContentFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes bytes exactly as given (CP1251 content is written by the test as bytes).
  void Write(const std::string& relative, const std::string& bytes) const;
  // Texts/<t>-<q>.txt from lines, each followed by "\n".
  void WriteQuestion(int ticket, int question, const std::vector<std::string>& lines) const;
  // A question file for each of the 40 x 20 questions, its lines from lines(t, q).
  void WriteEveryQuestion(
      const std::function<std::vector<std::string>(int ticket, int question)>& lines) const;
  // The same question file, from lines, for each of the 40 x 20 questions.
  void WriteEveryQuestionAs(const std::vector<std::string>& lines) const;
  // Texts/comments.txt of count lines "Comment".
  void WriteComments(int count) const;
  // A small valid GIF at Pic/<t>-<q>.gif.
  void WritePicture(int ticket, int question, int width = 8, int height = 4) const;
  // Something that is not a regular file where a file should be.
  enum class NotAFile { Folder, Fifo, DeviceLink };
  void PlaceNotAFile(const std::string& relative, NotAFile kind) const;
  // A file of size bytes that takes no room on disk (all NUL bytes).
  void WriteSparse(const std::string& relative, std::uint64_t size) const;
  // A symbolic link at relative pointing at target (used as given).
  void Link(const std::string& relative, const std::string& target) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// A file anywhere read whole (empty when it cannot be read), and written anew
// with exactly these bytes.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The kinds with their names, for tables of cases.
struct NotAFileCase {
  const char* name;
  ContentFolder::NotAFile kind;
};
extern const NotAFileCase NotAFileCases[3];

// What tells a file written anew from one left alone: a replace gives a new
// inode, a write in place a new modification time. {0, 0} when nothing is there.
struct FileIdentity {
  std::uint64_t inode;
  std::int64_t modifiedNs;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

// Bytes this process has read from files so far (/proc/self/io), so a test can
// tell how much of a file was read.
std::uint64_t BytesReadSoFar();

// A minimal GIF (one colour) of the given size, as bytes; its one image may be
// smaller than the picture (frameWidth x frameHeight, at the top left).
std::string MakeGif(int width, int height, int frameWidth = -1, int frameHeight = -1);
