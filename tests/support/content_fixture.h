// A temporary content folder for a test: question files, comments, pictures,
// result.dat, with ProgramDir pointing at it. Removed when the fixture ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ContentFolder {
 public:
  ContentFolder();  // creates the folder and points ProgramDir at it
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
  // A small valid GIF at Pic/<t>-<q>.gif.
  void WritePicture(int ticket, int question, int width = 8, int height = 4) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// A minimal GIF (one colour) of the given size, as bytes.
std::string MakeGif(int width, int height);
