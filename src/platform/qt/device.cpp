// The device's clocks, sleep, timers and 32-bit random source, and the test
// control that puts them under a test's hand (recorded sleeps, virtual time).
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <random>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"

namespace {

constexpr std::int64_t UnixEpochInFileTime = 116444736000000000LL;  // 1970 in 100-ns from 1601

struct RealTimer {
  HWND window;
  UINT_PTR id;
  TIMERPROC proc;
  QPointer<QTimer> timer;
  std::uint64_t serial;     // tells a posted tick of a killed timer from its successor's
  bool tickQueued = false;  // one tick at a time in the queue, as WM_TIMER on the device
};

std::vector<RealTimer>& RealTimers() {
  static auto* timers = new std::vector<RealTimer>;
  return *timers;
}

UINT_PTR nextTimerId = 0x7F00;
std::uint64_t nextTimerSerial = 1;

std::mt19937& RandomSource() {
  static std::mt19937 source{std::random_device{}()};
  return source;
}

void Fire(std::uint64_t serial) {
  for (RealTimer& t : RealTimers()) {
    if (t.serial != serial) continue;
    // Cleared first: a modal loop opened by the handler queues the next tick.
    t.tickQueued = false;
    const HWND window = t.window;
    const UINT_PTR id = t.id;
    const TIMERPROC proc = t.proc;
    if (proc) {
      proc(window, WM_TIMER, id, GetTickCount());
    } else {
      SendMessageW(window, WM_TIMER, id, 0);
    }
    return;
  }
}

// The timer's tick is a message in the queue, as on the device, not a call from
// inside the Qt timer: Qt never fires a timer whose handler is still running, so
// a handler waiting in a message box would stop its own clock.
void QueueTick(std::uint64_t serial) {
  for (RealTimer& t : RealTimers()) {
    if (t.serial != serial) continue;
    if (t.tickQueued) return;
    t.tickQueued = true;
    PostPlatformCall([serial] { Fire(serial); });
    return;
  }
}

void StopRealTimer(std::vector<RealTimer>::iterator it) {
  if (it->timer) {
    it->timer->stop();
    it->timer->deleteLater();  // it may be the one whose tick is running
  }
  RealTimers().erase(it);
}

}  // namespace

DeviceControl& Device() {
  static DeviceControl control;
  return control;
}

// ---- Clocks and sleep ---------------------------------------------------------------

void Sleep(DWORD ms) {
  DeviceControl& d = Device();
  if (d.recordSleeps) {
    d.sleeps.push_back(ms);
    AdvanceClock(ms);
    return;
  }
  QThread::msleep(ms);  // blocks the user-interface thread, as on the device
}

DWORD GetTickCount() {
  if (Device().virtualClock) return Device().virtualTicks;
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void GetSystemTime(SYSTEMTIME* now) {
  if (!now) return;
  std::int64_t t;
  if (Device().virtualClock) {
    t = Device().virtualWallTime;
  } else {
    using namespace std::chrono;
    t = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 +
        UnixEpochInFileTime;
  }
  const auto u = static_cast<std::uint64_t>(t);
  const FILETIME ft{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
  FileTimeToSystemTime(&ft, now);
}



// ---- Timers -----------------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (!window && id == 0) id = nextTimerId++;
  const UINT period = std::max(ms, USER_TIMER_MINIMUM);
  DeviceControl& d = Device();
  if (d.virtualClock) {
    const UINT step = std::max(ms, 1u);  // a zero period would never let the clock move
    const TimerRecord record{window, id, step, proc, d.virtualTicks + step};
    for (auto& t : d.timers)
      if (t.window == window && t.id == id) {
        t = record;
        return id ? id : 1;
      }
    d.timers.push_back(record);
    return id ? id : 1;
  }
  EnsureApplication();
  auto& timers = RealTimers();
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const RealTimer& t) { return t.window == window && t.id == id; });
  if (it != timers.end() && it->timer) {
    it->proc = proc;
    it->timer->start(static_cast<int>(period));
    return id ? id : 1;
  }
  if (it != timers.end()) timers.erase(it);
  auto* timer = new QTimer(PlatformDispatcher());
  timer->setTimerType(Qt::PreciseTimer);
  const std::uint64_t serial = nextTimerSerial++;
  QObject::connect(timer, &QTimer::timeout, [serial] { QueueTick(serial); });
  timers.push_back({window, id, proc, timer, serial});
  timer->start(static_cast<int>(period));
  return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  bool found = false;
  auto& virtualTimers = Device().timers;
  for (auto it = virtualTimers.begin(); it != virtualTimers.end(); ++it)
    if (it->window == window && it->id == id) {
      virtualTimers.erase(it);
      found = true;
      break;
    }
  auto& timers = RealTimers();
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const RealTimer& t) { return t.window == window && t.id == id; });
  if (it != timers.end()) {
    StopRealTimer(it);
    found = true;
  }
  return found ? TRUE : FALSE;
}

void KillTimersOf(HWND window) {
  auto& virtualTimers = Device().timers;
  virtualTimers.erase(std::remove_if(virtualTimers.begin(), virtualTimers.end(),
                                     [&](const TimerRecord& t) { return t.window == window; }),
                      virtualTimers.end());
  auto& timers = RealTimers();
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->window == window) {
      StopRealTimer(it);
      it = timers.begin();
    } else {
      ++it;
    }
  }
}

// ---- Random source ----------------------------------------------------------------------

void SeedRandom(std::uint64_t seed) {
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
  RandomSource().seed(sequence);
}

DWORD Random() {
  auto& queue = Device().randomQueue;
  if (!queue.empty()) {
    const DWORD v = queue.front();
    queue.erase(queue.begin());
    return v;
  }
  return static_cast<DWORD>(RandomSource()());
}
