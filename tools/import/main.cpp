// marvik-import ROOT OUT [--category A_B] [--format NAME] [--device-key]
// [--keep-progress yes|no]:
// turns an open ticket set into a content folder that the trainer judges by
// the set's own right answers (Texts/key.txt), or by its built-in key.
// Exit 0 when OUT was written (notes printed), 1 when the set cannot be read
// as a ticket set or OUT cannot be written, 2 on wrong usage.
#include <malloc.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content_writer.h"
#include "output_folder.h"
#include "picture_conversion.h"
#include "question_placement.h"
#include "release_progress.h"
#include "set_references.h"
#include "set_layouts.h"
#include "ticket_set.h"

namespace fs = std::filesystem;

namespace {

// More missing pictures than this are told in a warning line of their own.
constexpr int FewMissingPictures = 3;

std::string Usage() {
  std::string usage =
      "usage: marvik-import ROOT OUT [--category A_B] [--format NAME] [--device-key]\n"
      "                    [--keep-progress yes|no]\n"
      "  ROOT          the ticket set: its folder, or its single JSON file\n"
      "  OUT           the content folder to write (OUT/Texts, OUT/Pic, OUT/import-map.txt)\n"
      "  --category C  the set's category folder (A_B or C_D, default A_B)\n"
      "  --format NAME the set's layout, when it is not to be told by its content:\n";
  for (const SetLayout& layout : SetLayouts())
    usage += std::string("                  ") + layout.name + "  " + layout.what + "\n";
  usage +=
      "  --device-key  place the questions for the built-in answer key (exchanges, no\n"
      "                Texts/key.txt) instead of keeping each at its published place\n"
      "  --keep-progress no  start over: the progress in OUT (result.dat, mistakes.dat,\n"
      "                answers.dat) is left behind instead of moved with its questions\n";
  return usage;
}

int Fail(const std::string& line) {
  std::fprintf(stderr, "marvik-import: %s\n", line.c_str());
  return 1;
}

// One folder name: the category is joined into a path.
bool IsCategoryName(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos;
}

// Whether path lies in folder or is it (both as they resolve now).
bool Inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  auto [end, rest] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return end == f.end() || (std::next(end) == f.end() && end->empty());
}

// Whether the set named by the first path of the command line has signs or
// markings (ROOT, or the folder of ROOT's single file), before anything is read.
bool HasReference(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--category" || arg == "--format" || arg == "--keep-progress") {
      ++i;
      continue;
    }
    if (arg.rfind("-", 0) == 0) continue;
    std::error_code ec;
    fs::path folder(arg);
    if (!fs::is_directory(folder, ec)) folder = folder.parent_path();
    if (folder.empty()) folder = ".";
    return fs::exists(folder / "signs" / "signs.json", ec) ||
           fs::exists(folder / "markup" / "markup.json", ec);
  }
  return false;
}

// " (28-11, 30-2)": the questions whose picture is missing, the first few.
std::string MissingPlaces(const ImportReport& report) {
  constexpr std::size_t Named = 10;
  if (report.missingPlaces.empty()) return "";
  std::string list;
  for (std::size_t i = 0; i < report.missingPlaces.size() && i < Named; ++i)
    list += (i ? ", " : "") + report.missingPlaces[i];
  if (report.missingPlaces.size() > Named) list += ", ...";
  return " (" + list + ")";
}

}  // namespace

int main(int argc, char** argv) {
  // Every picture takes and gives back the same few buffers of a few hundred
  // KiB: kept in the heap rather than mapped and returned to the system each
  // time, they are not faulted in afresh for every picture.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  // Image plugins are found through the application. The signs' SVG pictures
  // draw their texts in the toolkit's fonts, which want a GUI application: for
  // a set with signs, one that never shows a window, on the platform that
  // needs no display.
  std::unique_ptr<QCoreApplication> app;
  if (HasReference(argc, argv)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  std::vector<std::string> paths;
  std::string category = "A_B", format, keep = "yes";
  KeyChoice key = KeyChoice::OwnKey;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
    if (arg == "--category" && i + 1 < argc) {
      category = argv[++i];
    } else if (arg.rfind("--category=", 0) == 0) {
      category = arg.substr(11);
    } else if (arg == "--format" && i + 1 < argc) {
      format = argv[++i];
    } else if (arg.rfind("--format=", 0) == 0) {
      format = arg.substr(9);
    } else if (arg == "--keep-progress" && i + 1 < argc) {
      keep = argv[++i];
    } else if (arg.rfind("--keep-progress=", 0) == 0) {
      keep = arg.substr(16);
    } else if (arg == "--device-key") {
      key = KeyChoice::DeviceKey;
    } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
      std::fprintf(stderr, "marvik-import: unknown option %s\n%s", arg.c_str(), Usage().c_str());
      return 2;
    } else {
      paths.push_back(arg);
    }
  }
  bool knownFormat = format.empty();
  for (const SetLayout& layout : SetLayouts()) knownFormat = knownFormat || format == layout.name;
  const bool keepProgress = keep != "no";
  if (paths.size() != 2 || !IsCategoryName(category) || !knownFormat ||
      (keep != "yes" && keep != "no")) {
    if (!knownFormat)
      std::fprintf(stderr, "marvik-import: no layout is called %s\n", format.c_str());
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  const std::string& root = paths[0];
  const std::string& out = paths[1];

  const SetSource source = SourceOf(root, category);
  // The import replaces OUT whole: inside the set it would swap out part of
  // the set, and the set inside it would be read while it is replaced. A set
  // given as one file has its folder for pictures; OUT may lie beside it.
  const bool singleFile = source.file == root;
  if (singleFile && Inside(source.file, out))
    return Fail(out + ": holds the set's file " + source.file +
                "; choose a content folder of its own");
  if (!singleFile && Inside(out, root))
    return Fail(out + ": lies inside the set's folder " + root +
                "; choose a content folder outside it");

  auto set = std::make_unique<TicketSet>();
  std::vector<std::string> errors;
  if (!ReadSet(source, format, *set, errors)) {
    for (const std::string& e : errors) Fail(e);
    return 1;
  }

  int answers[TicketCount + 1][QuestionsPerTicket + 1] = {};
  for (int n = 1; n <= TicketCount; ++n)
    for (int m = 1; m <= QuestionsPerTicket; ++m)
      answers[n][m] = static_cast<int>(set->questions[n][m].answers.size());
  auto placement = std::make_unique<Placement>();
  if (key == KeyChoice::DeviceKey) {
    std::string why;
    if (!PlaceQuestions(answers, *placement, why))
      return Fail(root + ": the built-in key cannot be met without inventing answers: " + why);
  } else {
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) placement->from[t][q] = {t, q};
  }

  OutputFolder folder;
  std::string error;
  if (!folder.Open(out, error)) return Fail(error);
  ImportReport report;
  ReleaseChanges changes;
  ReferenceReport references;
  if (!WriteContentFolder(folder, *set, *placement, key, report, error) ||
      !WriteReferences(folder, source.folder, references, error) ||
      !CarryProgress(folder, report.identities, report.topicsFile, keepProgress, changes, error) ||
      !folder.Finish(error))
    return Fail(error + "; " + out + " is as it was");

  std::vector<std::string> exchanges = DescribeExchanges(*placement, answers);
  int acrossPositions = 0;
  for (int t = 1; t <= TicketCount; ++t)
    for (int q = 1; q <= QuestionsPerTicket; ++q)
      acrossPositions += placement->from[t][q].number != q;
  for (const std::string& note : set->notes) std::printf("note: %s\n", note.c_str());
  for (const std::string& line : exchanges) std::printf("note: %s\n", line.c_str());
  for (const std::string& note : report.notes) std::printf("note: %s\n", note.c_str());
  for (const std::string& note : references.notes) std::printf("note: %s\n", note.c_str());
  std::string judged = key == KeyChoice::OwnKey
                           ? "every question at its place, judged by Texts/key.txt"
                           : std::to_string(exchanges.size()) + " questions exchanged (" +
                                 std::to_string(acrossPositions) +
                                 " between positions) for the built-in key";
  std::printf(
      "marvik-import: %s: 800 questions, %s; pictures: %d named (%d %s decoded), %d converted (%d "
      "scaled to fit %d x %d), %d missing%s; %d refused for their size; %d texts too long; "
      "%d topics; origins in "
      "%s/import-map.txt\n",
      out.c_str(), judged.c_str(), report.picturesFound, report.decodedPictures,
      report.decodedPictures == 1 ? "file" : "files", report.pictures, report.scaledPictures,
      BandWidth, BandHeight, report.missingPictures, MissingPlaces(report).c_str(),
      report.refusedPictures,
      report.longFields, report.topics, out.c_str());
  // The warning after the notes and the summary also where both outputs go
  // to one file or pipe, in which the standard output is held in a buffer.
  std::fflush(stdout);
  if (report.missingPictures + report.refusedPictures > FewMissingPictures)
    std::fprintf(stderr,
                 "marvik-import: warning: %d of the %d pictures the set names are missing or refused "
                 "(see the notes above); those questions are shown without their picture, and "
                 "many of them cannot be answered without it\n",
                 report.missingPictures + report.refusedPictures, report.picturesFound);
  if (report.longFields > 0)
    std::fprintf(stderr,
                 "marvik-import: warning: %d %s longer than the program's fields (see the notes "
                 "above): written whole, the trainer shows them empty and marvik-check-content "
                 "reports them\n",
                 report.longFields, report.longFields == 1 ? "text is" : "texts are");
  if (references.signs + references.markings > 0)
    std::printf("marvik-import: %s: %d signs and %d markings (%d with a picture) in Signs/signs.txt\n",
                out.c_str(), references.signs, references.markings, references.pictures);
  if (changes.compared)
    std::printf("marvik-import: %s: %s\n", out.c_str(), DescribeChanges(changes).c_str());
  return 0;
}
