// The content folder an import writes, built whole beside the old one and
// swapped in by a rename, so OUT holds one whole set at every moment; held
// under a lock so two imports into one folder never mix.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <set>
#include <string>

// The files an import writes, relative to OUT: Texts/<t>-<q>.txt,
// Texts/comments.txt, Texts/key.txt, Texts/topics.txt, Pic/<t>-<q>.gif,
// Pic/<t>-<q>.x4.png, Pic/<t>-<q>.missing and import-map.txt. Every other entry of OUT belongs to
// someone else (the learner's result.dat, mistakes.dat, history.dat, a note)
// and is carried into the new folder as it is.
bool IsImportedName(const std::string& relative);

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  // Removes an unfinished staging folder and releases the lock.
  ~OutputFolder();

  // Makes OUT when it is missing, takes its lock and makes the staging folder
  // beside it with Texts and Pic. False with one line in error when OUT is no
  // folder, another import into it is running, or nothing can be made there.
  bool Open(const std::string& out, std::string& error);

  // Writes bytes as the new file relative (a name of IsImportedName). It is
  // made afresh (O_EXCL, O_NOFOLLOW) in the staging folder, which only this
  // import writes, so nothing that stood at the name in OUT is opened.
  bool Write(const std::string& relative, const std::string& bytes, std::string& error);
  // A folder relative (Signs) in the staging folder, when it is not there yet.
  bool MakeFolder(const std::string& relative, std::string& error);
  // A second name for a file written before (one picture for two questions).
  bool Copy(const std::string& from, const std::string& relative, std::string& error);

  // Whether OUT holds the progress files of the learner.
  bool HoldsProgress() const { return holdsProgress_; }
  // Whether OUT holds exactly these bytes at relative now (before the swap).
  bool HeldBefore(const std::string& relative, const std::string& bytes) const;
  // Whether anything stands at relative in OUT now.
  bool HeldAnything(const std::string& relative) const;
  // The bytes of the regular file at relative in OUT now (no link followed),
  // when it holds at most most of them.
  bool ReadHeld(const std::string& relative, std::size_t most, std::string& bytes) const;
  // Leaves the entry relative of OUT behind: the new folder has it only if
  // this import writes it.
  void Drop(const std::string& relative) { replaced_.insert(relative); }

  // Carries every entry of OUT that the import did not write into the new
  // folder (hard links: the same files, untouched), flushes it and swaps it
  // with OUT in one rename; then removes the old folder. On failure OUT is as
  // it was.
  bool Finish(std::string& error);

  const std::string& Path() const { return out_; }

 private:
  bool CarryOver(int from, int to, const std::string& relative, int depth, std::string& error);
  bool CopyFile(int from, int to, const std::string& name, const struct stat& st,
                std::string& error);
  void RemoveStaging();

  std::string out_;      // OUT, its links resolved
  std::string parent_;   // the folder that holds OUT
  std::string name_;     // OUT's own name in it
  std::string staging_;  // the name of the staging folder in parent_
  int parentFd_ = -1, outFd_ = -1, stagingFd_ = -1;
  bool finished_ = false;
  bool madeOut_ = false;  // OUT did not exist before this import
  bool holdsProgress_ = false;
  long carried_ = 0;  // entries carried over so far
  std::set<std::string> replaced_;  // entries of OUT written anew or dropped: not carried
};
