// Ticket sets in the open JSON layout for the importer's tests: invented
// questions, pictures drawn at test time. Nothing from a real set.
#pragma once

#include <string>
#include <vector>

#include "support/content_fixture.h"

struct FixtureQuestion {
  std::string text;                  // UTF-8
  std::vector<std::string> answers;  // UTF-8
  int right = 1;                     // 1-based, the answer marked correct
  std::string tip;
  std::string image = "./images/no_image.jpg";
  std::vector<std::string> topics = {"Общие положения"};
  // The set's "id": "" for a digest of the text and answers, as today's sets
  // carry it; "-" for none (older sets).
  std::string id;
};

// A road sign or a marking of the set's reference (signs/signs.json,
// markup/markup.json), its picture an SVG under images/signs or images/markup.
struct FixtureSign {
  std::string number, name, description;
  std::string image;  // as the file names it, "./images/signs/3.22.svg"; "" for none
};
struct FixtureSignGroup {
  std::string name;
  std::vector<FixtureSign> signs;
};

class TicketSetFixture {
 public:
  // 40 tickets of 20 questions of four answers each (five where the key names
  // the fifth), the right one moved around so the import has to reorder.
  TicketSetFixture();
  FixtureQuestion& At(int ticket, int number) { return questions_[ticket][number]; }
  const FixtureQuestion& At(int ticket, int number) const { return questions_[ticket][number]; }

  // root/questions/<category>/tickets/Билет <n>.json for n = 1..40 (any temporary
  // folder will do as the root; its Texts and Pic are not read).
  void WriteTo(const ContentFolder& root, const std::string& category = "A_B") const;
  // The same set in the other layouts: questions.json of sections (2018-2022),
  // and one flat array of 800 per-ticket objects, both at root/file.
  void WriteSectionsTo(const ContentFolder& root, const std::string& file) const;
  void WriteFlatTo(const ContentFolder& root, const std::string& file) const;
  // root/questions/<category>/topics/<name>.json: the questions of each topic
  // as the topic files carry them (ticket_number null).
  void WriteTopicsTo(const ContentFolder& root, const std::string& category) const;

  // The set's reference beside the questions: signs/signs.json and
  // markup/markup.json (an object of groups, each an object of entries by
  // number, as today's sets carry them) with their SVG pictures drawn, and
  // penalties/penalties.json.
  void WriteReferenceTo(const ContentFolder& root) const;
  std::vector<FixtureSignGroup> signs, markings;

 private:
  FixtureQuestion questions_[41][21];
};

std::string TicketFile(int ticket, const std::string& category = "A_B");

// Pictures drawn at test time: a gradient with a red block in its top-left
// quarter, saved in the format the name's suffix gives (jpg, png), or in
// format whatever the name says ("webp" under a .jpg name, as real sets do).
void DrawPicture(const std::string& path, int width, int height, const char* format = nullptr);

// A small SVG road sign: a red ring around a text.
std::string SignSvg(const std::string& text);

// The reference of today's sets in small: groups of signs, among them 3.22 and
// 3.20, two marking groups; each with a picture.
std::vector<FixtureSignGroup> TodaysSigns();
std::vector<FixtureSignGroup> TodaysMarkings();
