// marvik-import ROOT OUT [--category A_B]: turns an open ticket set into a
// content folder the trainer judges with its built-in key.
// Exit 0 when OUT was written (notes printed), 1 when the set cannot be read
// as a ticket set or OUT cannot be written, 2 on wrong usage.
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content_writer.h"
#include "question_placement.h"
#include "ticket_set.h"

namespace {

constexpr const char* Usage =
    "usage: marvik-import ROOT OUT [--category A_B]\n"
    "  ROOT  the ticket set: ROOT/questions/<category>/tickets/Билет 1.json ... Билет 40.json\n"
    "  OUT   the content folder to write (OUT/Texts, OUT/Pic, OUT/import-map.txt)\n";

int Fail(const std::string& line) {
  std::fprintf(stderr, "marvik-import: %s\n", line.c_str());
  return 1;
}

// One folder name: the category is joined into a path.
bool IsCategoryName(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // image plugins are found through it
  std::vector<std::string> paths;
  std::string category = "A_B";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (arg == "--category" && i + 1 < argc) {
      category = argv[++i];
    } else if (arg.rfind("--category=", 0) == 0) {
      category = arg.substr(11);
    } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
      std::fprintf(stderr, "marvik-import: unknown option %s\n%s", arg.c_str(), Usage);
      return 2;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2 || !IsCategoryName(category)) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const std::string& root = paths[0];
  const std::string& out = paths[1];

  auto set = std::make_unique<TicketSet>();
  std::vector<std::string> errors;
  if (!ReadTicketSet(root, category, *set, errors)) {
    for (const std::string& e : errors) Fail(e);
    return 1;
  }

  int answers[TicketCount + 1][QuestionsPerTicket + 1] = {};
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      answers[n][m] = static_cast<int>(set->questions[n][m].answers.size());
  auto placement = std::make_unique<Placement>();
  std::string why;
  if (!PlaceQuestions(answers, *placement, why))
    return Fail(root + ": the built-in key cannot be met without inventing answers: " + why);

  ImportReport report;
  std::string error;
  if (!WriteContentFolder(out, *set, *placement, report, error)) return Fail(error);

  std::vector<std::string> exchanges = DescribeExchanges(*placement, answers);
  int acrossPositions = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q) acrossPositions += placement->from[t][q].number != q;
  for (const std::string& line : exchanges) std::printf("note: %s\n", line.c_str());
  for (const std::string& note : report.notes) std::printf("note: %s\n", note.c_str());
  std::printf(
      "marvik-import: %s: 800 questions, %d pictures (%d scaled to fit 240 x 92), %d pictures "
      "missing, %d fields shortened, %zu questions exchanged (%d between positions); "
      "origins in %s/import-map.txt\n",
      out.c_str(), report.pictures, report.scaledPictures, report.missingPictures,
      report.shortenedFields, exchanges.size(), acrossPositions, out.c_str());
  return 0;
}
