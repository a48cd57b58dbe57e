/*
 * Workers claim source indexes in order under one mutex, convert with it released, and store each
 * result in its own slot, which Take waits for and empties. Each Take moves the window that bounds
 * how far workers run ahead. With one thread, Take converts on the caller's thread.
 */
#include "picture_queue.h"

#include <sched.h>

#include <algorithm>
#include <utility>

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

PictureQueue::PictureQueue(std::vector<std::string> sources, int threads)
    : sources_(std::move(sources)),
      done_(sources_.size()),
      finished_(sources_.size(), false),
      // Each picture done and waiting holds its two files (some 300 KiB for
      // today's); a few per worker keep every worker busy.
      window_(static_cast<std::size_t>(std::max(1, threads)) * 2) {
  if (threads <= 1) return;
  for (int w = 0; w < threads && w < static_cast<int>(sources_.size()); ++w)
    workers_.emplace_back([this] { Work(); });
}

PictureQueue::~PictureQueue() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, or a worker about to sleep could miss the wake-up and join would hang.
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PictureQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // With 4 threads the window is 8: pictures 0 to 7 may start before any Take, picture 8 once
    // Take(0) sets taken_ to 1.
    room_.wait(lock, [this] {
      return stopping_ || next_ >= sources_.size() || next_ < taken_ + window_;
    });
    if (stopping_ || next_ >= sources_.size()) return;
    const std::size_t i = next_++;
    lock.unlock();
    Done result;
    result.outcome = ConvertPicture(sources_[i], result.picture, result.problem, &budget_);
    lock.lock();
    done_[i] = std::move(result);
    finished_[i] = true;
    ready_.notify_all();
  }
}

PictureQueue::Done PictureQueue::Take(std::size_t i) {
  if (workers_.empty()) {
    Done result;
    result.outcome = ConvertPicture(sources_[i], result.picture, result.problem);
    ++taken_;
    return result;
  }
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return finished_[i]; });
  Done result = std::move(done_[i]);
  done_[i] = Done{};
  taken_ = std::max(taken_, i + 1);
  lock.unlock();
  room_.notify_all();
  return result;
}
