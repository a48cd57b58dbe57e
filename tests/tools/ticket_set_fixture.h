// Ticket sets in the open JSON layout for the importer's tests: invented
// questions, pictures drawn at test time. Nothing from a real set.
#pragma once

#include <string>
#include <vector>

struct FixtureQuestion {
  std::string text;                  // UTF-8
  std::vector<std::string> answers;  // UTF-8
  int right = 1;                     // 1-based, the answer marked correct
  std::string tip;
  std::string image = "./images/no_image.jpg";
};

// A temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& relative) const { return path_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::string path_;
};

class TicketSetFixture {
 public:
  // 40 tickets of 20 questions of four answers each (five where the key names
  // the fifth), the right one moved around so the import has to reorder.
  TicketSetFixture();
  FixtureQuestion& At(int ticket, int number) { return questions_[ticket][number]; }
  const FixtureQuestion& At(int ticket, int number) const { return questions_[ticket][number]; }

  // root/questions/<category>/tickets/Билет <n>.json for n = 1..40.
  void WriteTo(const TempFolder& root, const std::string& category = "A_B") const;

 private:
  FixtureQuestion questions_[41][21];
};

std::string TicketFile(int ticket, const std::string& category = "A_B");

// Pictures drawn at test time: a gradient with a red block in its top-left
// quarter, saved in the format the name's suffix gives (jpg, png).
void DrawPicture(const std::string& path, int width, int height);
