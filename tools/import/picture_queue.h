// The set's pictures converted on every core the process may run on, taken
// in the order they were named: each one is converted from its file alone, so
// the files come out the same, byte for byte, on one core or many.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture_conversion.h"

// The processors this process may run on (its affinity, as taskset sets it).
int UsableCores();

class PictureQueue {
 public:
  struct Done {
    PictureOutcome outcome = PictureOutcome::Unreadable;
    ConvertedPicture picture;
    std::string problem;
  };

  // Converts sources on threads workers (one: on the caller's thread, as it
  // takes them), at most MostDecodedPixels decoded at once. At most a few
  // pictures per worker are done and not yet taken.
  PictureQueue(std::vector<std::string> sources, int threads);
  ~PictureQueue();
  PictureQueue(const PictureQueue&) = delete;
  PictureQueue& operator=(const PictureQueue&) = delete;

  // Picture i, each taken once and in order: waits until it is done.
  Done Take(std::size_t i);
  std::size_t size() const { return sources_.size(); }

 private:
  void Work();

  std::vector<std::string> sources_;
  std::vector<Done> done_;
  std::vector<bool> finished_;
  std::size_t next_ = 0;   // the next picture a worker starts
  std::size_t taken_ = 0;  // pictures handed out by Take
  std::size_t window_;
  PixelBudget budget_{MostDecodedPixels};
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<std::thread> workers_;
};
