// The start-up of the real executable beside the floor program, seen from
// outside, and the one table of all figures.
//
// Each run starts the program on a copy of the content with a fresh
// configuration folder (no registry, no result.dat), offscreen, and again under
// an X server when one is given (--display; started with -noreset, or every
// client's start waits for the server to reset):
//   - data ready: the program has read its comments, the last file start-up
//     reads (the close of Texts/comments.txt, seen through inotify); the second
//     title paint follows at once. For the floor: its first paint, which it
//     announces with a byte on standard output. Three floors: a white fill
//     with the trainer's font set-up (no system font configuration read), the
//     same with one line of text in the device's face (the floor of the
//     targets), and the white fill with the system's font configuration (the
//     floor as first measured).
//   - exit: SIGTERM is sent at that moment; the platform turns it into a close
//     request, handled as soon as the main loop runs, so the program saves and
//     ends. The time to the end of the process, and its peak resident memory
//     (wait4).
// Both programs run in turn, after warm-up runs that are not counted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Times whole processes from outside and prints the results in one table with figures read from
// benchmark files. main reads the options, builds a Workspace with two copies of the program and
// its content, and starts the programs in rounds, each start going through Measure: spawn, wait
// for a ready descriptor, signal, reap. The runs land in one Series per platform, whose vectors
// stay in step by round, and Report pairs them for its ratios. The returning user's state is
// carried from run to run in the Workspace, so the order of runs matters, and one failed run ends
// the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// program, floor and content must be given; an empty string in one of the others leaves out the
// part it belongs to.
struct Options {
  std::string program, floor, content, benchJson, benchJsonXcb, runsOut, display;
  int runs = 15;
  // The returning user needs at least one such round: its very first run finds an empty
  // configuration folder and no result.dat, and leaves behind what the later runs start from.
  int warmups = 2;
};

// One start of one program. Both times count from the same moment, so exitMs includes readyMs.
// When ok is false, problem says why and the figures are not to be used.
struct Run {
  bool ok = false;
  double readyMs = 0;
  double exitMs = 0;
  double peakMb = 0;
  std::string problem;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 2, 4, 9
// give 3. No values give NAN, which Time shows as a dash and which fails a comparison with a
// target.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The quarter and three-quarter marks: the middle half of the runs lies between.
std::pair<double, double> Quartiles(std::vector<double> v) {
  if (v.empty()) return {NAN, NAN};
  std::sort(v.begin(), v.end());
  // Picks the nearest value in order instead of interpolating: of 15 runs, 0.25 * 14 + 0.5 = 4 and
  // 0.75 * 14 + 0.5 = 11, thus the fifth and the twelfth smallest.
  const auto at = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)]; };
  return {at(0.25), at(0.75)};
}

// ---- Starting a program ------------------------------------------------------------
class Workspace {
 public:
  // Makes a folder of its own and fills it, or ends the program with 2 if the folder cannot be
  // made. mkdtemp writes the chosen name over the X's, so pattern has to be a writable string and
  // root_ is set after the call.
  explicit Workspace(const Options& options) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marvik-startup-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    root_ = pattern;
    // The program finds its content beside its own file: copy both, once for
    // first starts and once for the returning user.
    for (const char* name : {"/first", "/returning"}) {
      const std::string dir = root_ + name;
      fs::create_directories(dir);
      fs::copy(options.content + "/Texts", dir + "/Texts", fs::copy_options::recursive);
      fs::copy(options.content + "/Pic", dir + "/Pic", fs::copy_options::recursive);
      fs::copy_file(options.program, dir + "/marvik");
      fs::permissions(dir + "/marvik", fs::perms::owner_all);
    }
    // Kept outside the homes that Environment makes, so the returning user's configuration
    // outlives a single run.
    fs::create_directories(root_ + "/returning-config");
  }
  // Removes the copies and all homes when main returns, after a failed run too. The form with an
  // error code is used because an exception leaving a destructor would end the program.
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string ProgramDir(bool returning) const {
    return root_ + (returning ? "/returning" : "/first");
  }

  // A fresh home for each run: no socket of an earlier copy, and no registry
  // file unless the returning user's, kept from run to run.
  std::vector<std::string> Environment(const std::string& display, bool returning = false) {
    // runs_ rises with each call, so no two runs share a home. Old homes stay until the Workspace
    // goes.
    const std::string home = root_ + "/home" + std::to_string(runs_++);
    fs::create_directories(home + "/config");
    fs::create_directories(home + "/tmp");
    fs::create_directories(home + "/runtime");
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    fs::permissions(home + "/runtime", fs::perms::owner_all);
    std::vector<std::string> env;
    // Inherited values of these are dropped before new ones are added, as a name given twice would
    // leave it to the program's lookup which one counts. The = belongs to the match: without it,
    // longer names that begin alike would go too. WAYLAND_DISPLAY is not set again, and DISPLAY
    // only for xcb.
    const char* replaced[] = {"QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "TMPDIR=",
                              "XDG_RUNTIME_DIR=", "DISPLAY=", "WAYLAND_DISPLAY="};
    for (char** e = environ; *e; ++e) {
      bool keep = true;
      for (const char* r : replaced)
        if (std::strncmp(*e, r, std::strlen(r)) == 0) keep = false;
      if (keep) env.emplace_back(*e);
    }
    if (display.empty()) {
      env.push_back("QT_QPA_PLATFORM=offscreen");
    } else {
      env.push_back("QT_QPA_PLATFORM=xcb");
      env.push_back("DISPLAY=" + display);
    }
    env.push_back("XDG_CONFIG_HOME=" + (returning ? root_ + "/returning-config" : home + "/config"));
    env.push_back("TMPDIR=" + home + "/tmp");
    env.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    return env;
  }

 private:
  std::string root_;
  int runs_ = 0;
};

// Starts path, waits until readyFd can be read, sends SIGTERM, waits for the end.
Run Measure(const std::string& path, const std::string& argument,
            const std::vector<std::string>& env, int stdoutFd, int readyFd, int closeInChild) {
  Run run;
  std::vector<char*> envp;
  // The pointers lead into the strings of env, which must live until the spawn is done; the null
  // added after them ends the list.
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string arg0 = path;
  std::string arg1 = argument;
  // An empty argument is not passed at all: the null in its place ends the list early.
  char* argv[] = {arg0.data(), arg1.empty() ? nullptr : arg1.data(), nullptr};

  // Close-on-exec keeps this descriptor itself out of the program, while the copies that adddup2
  // makes for input, output and errors stay open there.
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, devnull, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : devnull, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);

  // Taken once the file actions are ready, so their preparation is not timed.
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno, hence strerror(error) below.
  const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(devnull);
  if (error != 0) {
    run.problem = std::string("cannot start: ") + std::strerror(error);
    return run;
  }

  // Waits up to 20 s for the first event or byte and leaves it unread, since its arrival is all
  // that counts.
  pollfd ready{readyFd, POLLIN, 0};
  const int polled = ::poll(&ready, 1, 20000);
  // Read before the signal is sent, so the cost of kill stays out of readyMs.
  const Clock::time_point readyAt = Clock::now();
  ::kill(pid, polled == 1 ? SIGTERM : SIGKILL);

  int status = 0;
  rusage usage{};
  // wait4 gives the resource use of this one child, where a sum over all children would mix the
  // runs. The loop repeats the call when a signal interrupts it. A program that never got ready
  // was sent SIGKILL, which it cannot hold back, so the wait ends in that case too.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const Clock::time_point end = Clock::now();
  run.readyMs = Ms(readyAt - start);
  run.exitMs = Ms(end - start);
  run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  // The failed wait is looked at first, since the status would then show the SIGKILL sent above
  // and not the cause.
  if (polled != 1) {
    run.problem = "never got ready";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.problem = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                      : "exit code " + std::to_string(WEXITSTATUS(status));
  } else {
    run.ok = true;
  }
  return run;
}

// A first start (no registry, no result.dat), or the returning user's (both as
// the run before left them).
Run MeasureProgram(Workspace& space, const std::string& display, bool returning) {
  const std::string dir = space.ProgramDir(returning);
  const std::string result = dir + "/result.dat";
  std::error_code ignored;
  // Only result.dat has to go for a first start, as the configuration folder is new in each run. A
  // file that is not there is no failure.
  if (!returning) fs::remove(result, ignored);
  // The watch is set before the program starts, so the close cannot be missed, and anew for each
  // run, so no event of an earlier run is waiting. IN_CLOSE_NOWRITE reports the close of a file
  // that was opened for reading only.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 ||
      inotify_add_watch(watch, (dir + "/Texts/comments.txt").c_str(), IN_CLOSE_NOWRITE) < 0) {
    Run run;
    run.problem = "inotify";
    return run;
  }
  // The environment is a temporary that lives until this statement ends, long enough for the
  // pointers Measure takes into it.
  Run run = Measure(dir + "/marvik", "", space.Environment(display, returning), -1, watch, -1);
  ::close(watch);
  // A normal shutdown leaves a whole done table: on a first start (none before
  // the run) a new file, for a returning user who changed nothing the file as it was.
  struct stat after {};
  // Measure has waited for the program's end, so the file is looked at in its final state. A
  // missing file, or a size other than 800 bytes, turns a run that ended with code 0 into a failed
  // one.
  if (run.ok && (::stat(result.c_str(), &after) != 0 || after.st_size != 800)) {
    run.ok = false;
    run.problem = "result.dat not whole at exit";
  }
  return run;
}

// Runs the floor program with its standard output on a pipe, so the byte of its first paint makes
// the reading end ready. An empty kind starts it without an argument.
Run MeasureFloor(Workspace& space, const std::string& floor, const std::string& kind,
                 const std::string& display) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    Run run;
    run.problem = "pipe";
    return run;
  }
  // The reading end is the one to poll and the one to keep out of the child. Both ends stay open
  // here until the program has ended, so its write finds a reader.
  Run run = Measure(floor, kind, space.Environment(display), fds[1], fds[0], fds[0]);
  ::close(fds[0]);
  ::close(fds[1]);
  return run;
}

// ---- Benchmark figures ------------------------------------------------------------------
struct Figure {
  double value = NAN;  // in microseconds for times
  // Numbers a benchmark adds under names of its own, such as pause_ms or rss_growth_kB; Report
  // looks them up by name.
  std::map<std::string, double> counters;
  bool present = false;
  std::string error;
};

// A unit not named here passes unchanged, which covers values already in microseconds. 2500 ns
// become 2.5 and 0.004 s become 4000.
double ToMicroseconds(double value, const std::string& unit) {
  if (unit == "ns") return value / 1000;
  if (unit == "ms") return value * 1000;
  if (unit == "s") return value * 1e6;
  return value;
}

// Google Benchmark's JSON as it writes it: one "key": value per line, one
// object per run. The medians over the repetitions, and any run that failed.
std::map<std::string, Figure> ReadMedians(const std::string& path) {
  std::map<std::string, Figure> figures;
  std::ifstream in(path);
  std::string line;
  // The keys and values of the run being read, emptied at each opening brace and again once the
  // run is taken in.
  std::map<std::string, std::string> fields;
  bool inBenchmarks = false;
  // Keeps a run in two cases: a failed one with its message, and the median over the repetitions;
  // single repetitions and other aggregates are dropped. The key is run_name, because an
  // aggregate's own name carries a suffix, as in PaintTitle/scale:1_median, and would not match
  // the names Report asks for.
  auto finish = [&] {
    if (fields.empty()) return;
    const std::string name = fields.count("run_name") ? fields["run_name"] : fields["name"];
    if (fields["error_occurred"] == "true") {
      Figure& f = figures[name];
      f.present = true;
      f.error = fields["error_message"];
    } else if (fields["aggregate_name"] == "median") {
      Figure& f = figures[name];
      f.present = true;
      f.value = ToMicroseconds(std::atof(fields["real_time"].c_str()), fields["time_unit"]);
      // The fields the library itself writes for a run. Whatever is not in this list is taken for
      // a counter and read as a number.
      static const char* standard[] = {"name", "family_index", "per_family_instance_index",
                                       "run_name", "run_type", "repetitions", "threads",
                                       "aggregate_name", "aggregate_unit", "iterations",
                                       "real_time", "cpu_time", "time_unit", "repetition_index",
                                       "items_per_second", "bytes_per_second", "label"};
      for (const auto& [key, value] : fields) {
        if (std::find_if(std::begin(standard), std::end(standard),
                         [&](const char* k) { return key == k; }) == std::end(standard))
          f.counters[key] = std::atof(value.c_str());
      }
    }
    fields.clear();
  };
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // The context block before the runs has braces and fields as well, so nothing is taken in
    // until the benchmarks key has gone by.
    if (!inBenchmarks) {
      inBenchmarks = line.compare(first, 12, "\"benchmarks\"") == 0;
      continue;
    }
    if (line[first] == '{') {
      fields.clear();
    } else if (line[first] == '}') {
      finish();
    } else if (line[first] == '"') {
      const std::size_t close = line.find('"', first + 1);
      // Searched from the key's closing quote, so the first colon found is the separator and
      // colons inside the value do no harm: the line for run_name ends up as PaintTitle/scale:1
      // once the comma and the quotes are cut off.
      const std::size_t colon = line.find(':', close);
      if (close == std::string::npos || colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      while (!value.empty() && (value.back() == ',' || value.back() == ' ')) value.pop_back();
      const std::size_t v = value.find_first_not_of(' ');
      value = v == std::string::npos ? "" : value.substr(v);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      fields[line.substr(first + 1, close - first - 1)] = value;
    }
  }
  return figures;
}

// ---- The table --------------------------------------------------------------------------
std::string Time(double us) {
  char buffer[32];
  if (std::isnan(us)) return "-";
  // The argument is in microseconds, so callers that hold milliseconds multiply by 1000. 0.25
  // gives 250 ns, 12.34 gives 12.3 us and 1500 gives 1.50 ms.
  if (us < 1) {
    std::snprintf(buffer, sizeof buffer, "%.0f ns", us * 1000);
  } else if (us < 1000) {
    std::snprintf(buffer, sizeof buffer, "%.1f us", us);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f ms", us / 1000);
  }
  return buffer;
}

// format must hold exactly one conversion, for a double; text beyond 31 characters is cut off.
std::string Number(const char* format, double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// One line of the table as finished text, its members in the order of the headings. An empty
// string leaves the cell blank.
struct Row {
  std::string what, value, floor, ratio, target, met, note;
};

// Goes through the rows twice, first for the widest cell of each column and then to print, because
// the widths must be known before the first line. The bars and the dashed second line make it a
// Markdown table.
void PrintTable(const std::vector<Row>& rows) {
  const char* heads[] = {"Measure", "Median", "Floor", "Ratio", "Target", "Met", "Pauses / notes"};
  std::size_t width[7] = {};
  for (int i = 0; i < 7; ++i) width[i] = std::strlen(heads[i]);
  auto cells = [](const Row& r) {
    return std::vector<std::string>{r.what, r.value, r.floor, r.ratio, r.target, r.met, r.note};
  };
  // Column widths count characters, not bytes (µ, ×, ≤ are two or three bytes).
  auto length = [](const std::string& s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so leaving them out counts
    // characters: µ is C2 B5 and counts as 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  for (const Row& r : rows) {
    const auto c = cells(r);
    for (int i = 0; i < 7; ++i) width[i] = std::max(width[i], length(c[i]));
  }
  auto print = [&](const std::vector<std::string>& c) {
    std::string line = "|";
    for (int i = 0; i < 7; ++i) {
      line += " " + c[i] + std::string(width[i] - length(c[i]), ' ') + " |";
    }
    std::puts(line.c_str());
  };
  print({heads, heads + 7});
  std::vector<std::string> rule;
  for (int i = 0; i < 7; ++i) rule.push_back(std::string(width[i], '-'));
  print(rule);
  for (const Row& r : rows) print(cells(r));
}

std::string Met(bool ok) { return ok ? "yes" : "NO"; }

// A value below 0.5 would print as 0 ms, so it reads none, like a missing counter.
std::string Pause(const Figure& f) {
  auto it = f.counters.find("pause_ms");
  if (it == f.counters.end() || it->second < 0.5) return "none";
  return Number("%.0f ms recorded", it->second);
}

// Entry i of each vector comes from the same round. Report relies on this when it divides run by
// run, so the five must be filled together.
struct Series {
  std::string platform;  // "offscreen" or "xcb"
  std::vector<Run> first, returning, floor, textFloor, systemFloor;
};

// Turns the runs and the benchmark files into rows, gathers the outcome of all targets in allMet,
// and prints both after some lines on the machine. It returns 0 even when a target was missed: the
// verdict stands in the text alone.
int Report(const Options& options, const std::vector<Series>& all) {
  std::vector<Row> rows;
  bool allMet = true;
  // field is a pointer to a member of Run, so one lambda serves the times and the memory alike.
  auto medianOf = [](const std::vector<Run>& series, double Run::*field) {
    std::vector<double> v;
    for (const Run& r : series) v.push_back(r.*field);
    return Median(v);
  };
  auto values = [](const std::vector<Run>& series, double Run::*field) {
    std::vector<double> v;
    for (const Run& r : series) v.push_back(r.*field);
    return v;
  };
  // Each run of the program is paired with the floor run next to it: the
  // ratio of the pair, so that a slow moment of the machine hits both.
  auto pairedRatios = [](const std::vector<Run>& series, const std::vector<Run>& floor,
                         double Run::*field) {
    // A quiet round of 120 ms against 100 and a slow one of 180 against 150 both give 1.2. The
    // table shows the median of these ratios, so it need not equal the Median cell divided by the
    // Floor cell.
    std::vector<double> v;
    for (std::size_t i = 0; i < series.size() && i < floor.size(); ++i)
      v.push_back(series[i].*field / floor[i].*field);
    return v;
  };
  for (const Series& runs : all) {
    // A platform without these runs adds no rows, which keeps NAN medians out of the table and out
    // of allMet.
    if (runs.first.empty() || runs.textFloor.empty()) continue;
    const std::string on = ", " + runs.platform;
    const double peakFloor = medianOf(runs.textFloor, &Run::peakMb);
    // Adds three rows for one kind of user: start to exit, data ready and memory. The first and
    // the last have targets; data ready is shown for comparison and cannot fail.
    auto startRows = [&](const std::vector<Run>& series, const std::string& who,
                         double target, const std::string& note) {
      const std::vector<double> exits = values(series, &Run::exitMs);
      const std::vector<double> ratios = pairedRatios(series, runs.textFloor, &Run::exitMs);
      const double ratio = Median(ratios);
      const auto [low, high] = Quartiles(ratios);
      const auto [exitLow, exitHigh] = Quartiles(exits);
      const bool exitOk = ratio <= target;
      const double peak = medianOf(series, &Run::peakMb);
      // Memory is judged by the difference of two medians, not by pairs: a floor of 40 MiB allows
      // up to 46.
      const bool peakOk = peak <= peakFloor + 6;
      allMet = allMet && exitOk && peakOk;
      rows.push_back({"Start to exit (quit at data ready, saved), " + who + on,
                      Time(Median(exits) * 1000),
                      Time(medianOf(runs.textFloor, &Run::exitMs) * 1000),
                      Number("%.2f x", ratio), Number("<= %.2f x", target), Met(exitOk),
                      "paired ratios " + Number("%.2f", low) + "-" + Number("%.2f x", high) +
                          "; runs " + Time(exitLow * 1000) + "-" + Time(exitHigh * 1000) +
                          "; " + note + "; " +
                          Number("%.2f x", Median(pairedRatios(series, runs.floor, &Run::exitMs))) +
                          " the white fill, " +
                          Number("%.2f x",
                                 Median(pairedRatios(series, runs.systemFloor, &Run::exitMs))) +
                          " the old floor"});
      const std::vector<double> readyRatios = pairedRatios(series, runs.textFloor, &Run::readyMs);
      rows.push_back({"Start to data ready, " + who + on,
                      Time(medianOf(series, &Run::readyMs) * 1000),
                      Time(medianOf(runs.textFloor, &Run::readyMs) * 1000),
                      Number("%.2f x", Median(readyRatios)), "", "",
                      "floor: its one paint; the second title paint follows"});
      rows.push_back({"Peak resident memory, " + who + on, Number("%.1f MiB", peak),
                      Number("%.1f MiB", peakFloor), Number("%+.1f MiB", peak - peakFloor),
                      "<= floor + 6 MiB", Met(peakOk),
                      "wait4 ru_maxrss; " +
                          Number("%+.1f MiB", peak - medianOf(runs.floor, &Run::peakMb)) +
                          " the white fill, " +
                          Number("%+.1f MiB", peak - medianOf(runs.systemFloor, &Run::peakMb)) +
                          " the old floor"});
    };
    if (!runs.returning.empty())
      startRows(runs.returning, "returning user", 1.25, "options and result.dat of the run before");
    startRows(runs.first, "first start", 1.4, "no options, no result.dat");
    const struct {
      const char* what;
      const std::vector<Run>* series;
    } floors[] = {
        {"Floor: one line of text, the trainer's font set-up (the floor above)", &runs.textFloor},
        {"Floor: white fill, the trainer's font set-up", &runs.floor},
        {"Floor: white fill, system font configuration (the old floor)", &runs.systemFloor},
    };
    for (const auto& f : floors) {
      const auto [low, high] = Quartiles(values(*f.series, &Run::exitMs));
      rows.push_back({std::string(f.what) + on, Time(medianOf(*f.series, &Run::exitMs) * 1000), "",
                      "", "", "",
                      "start to exit; runs " + Time(low * 1000) + "-" + Time(high * 1000) +
                          "; first paint " + Time(medianOf(*f.series, &Run::readyMs) * 1000) +
                          "; peak " + Number("%.1f MiB", medianOf(*f.series, &Run::peakMb))});
    }
  }

  // A file that cannot be opened gives an empty map, so its rows read missing and clear allMet.
  // With no file named, the benchmark rows are left out altogether.
  std::map<std::string, Figure> figures =
      options.benchJson.empty() ? std::map<std::string, Figure>{} : ReadMedians(options.benchJson);
  // The painted steps under X, by the same names with " xcb" after them.
  if (!options.benchJsonXcb.empty())
    for (auto& [name, figure] : ReadMedians(options.benchJsonXcb)) figures[name + " xcb"] = figure;
  // Null means the name is in none of the files, unlike a benchmark that ran and failed, which is
  // found and carries an error text.
  auto get = [&](const std::string& name) -> const Figure* {
    auto it = figures.find(name);
    if (it == figures.end()) return nullptr;
    return &it->second;
  };
  // Makes one row for the benchmark with exactly this name. The row ends as missing, failed or
  // measured, and the first two clear allMet. The ratio and its target need a floor figure; where
  // there is none, those cells stay blank and judge nothing. 12 us over a floor of 10 us shows
  // 1.20 x and meets a target of 1.3.
  auto add = [&](const std::string& what, const std::string& name, double targetUs = NAN,
                 const std::string& floorName = "", const std::string& note = "",
                 double targetRatio = NAN) {
    const Figure* f = get(name);
    Row row{what, "missing", "", "", "", "", note};
    if (f && !f->error.empty()) {
      row.value = "failed";
      row.note = f->error;
      allMet = false;
    } else if (f) {
      row.value = Time(f->value);
      row.note = note.empty() ? Pause(*f) : Pause(*f) + "; " + note;
      if (const Figure* fl = floorName.empty() ? nullptr : get(floorName)) {
        row.floor = Time(fl->value);
        row.ratio = Number("%.2f x", f->value / fl->value);
        if (!std::isnan(targetRatio)) {
          row.target = Number("<= %.2f x", targetRatio);
          const bool ok = f->value <= targetRatio * fl->value;
          row.met = Met(ok);
          allMet = allMet && ok;
        }
      }
      if (!std::isnan(targetUs)) {
        row.target = "< " + Time(targetUs);
        const bool ok = f->value < targetUs;
        row.met = Met(ok);
        allMet = allMet && ok;
      }
    }
    if (!f && !options.benchJson.empty()) allMet = false;
    rows.push_back(row);
  };
  if (!options.benchJson.empty()) {
    add("WinMain to its message loop, in-process", "StartUp/iterations:20/manual_time", NAN, "",
        "toolkit already up");
    add("Title screen paint, scale 1", "PaintTitle/scale:1");
    add("Title screen paint, scale 2", "PaintTitle/scale:2");
    add("LoadComments, 800 lines", "LoadComments");
    add("LoadDoneTable", "LoadDoneTable");
    add("SaveDoneTable (flushed to disk)", "SaveDoneTable");
    add("LoadQuestion, with picture", "LoadQuestion/picture:1");
    add("LoadQuestion, without picture", "LoadQuestion/picture:0");
    add("PaintScreen, scale 1, with picture", "PaintScreen/scale:1/picture:1", NAN,
        "FloorPaint/scale:1/course:1/painted:0", "picture decoded each paint");
    add("PaintScreen, scale 1, without picture", "PaintScreen/scale:1/picture:0");
    add("PaintScreen, scale 2, with picture", "PaintScreen/scale:2/picture:1", NAN,
        "FloorPaint/scale:2/course:1/painted:0", "picture decoded each paint");
    add("PaintScreen, scale 2, without picture", "PaintScreen/scale:2/picture:0");
    // The course numbers of the two benchmarks do not match one to one: steps with course 0 and 1
    // are held against FloorPaint's course 0, course 2 against 1 and course 3 against 2. In the
    // scale rows the larger window has the tighter target, 1.2 against 1.3.
    const struct {
      const char* what;
      const char* name;
      const char* floor;
      double target;
    } steps[] = {
        {"Training step, 240 x 320, random", "TrainingStep/scale:1/course:0/painted:0",
         "FloorPaint/scale:1/course:0/painted:0", 1.3},
        {"Training step, 240 x 320, in order", "TrainingStep/scale:1/course:1/painted:0",
         "FloorPaint/scale:1/course:0/painted:0", 1.3},
        {"Training step, 240 x 320, pictured questions", "TrainingStep/scale:1/course:2/painted:0",
         "FloorPaint/scale:1/course:1/painted:0", 1.3},
        {"Training step, 480 x 640, random", "TrainingStep/scale:2/course:0/painted:0",
         "FloorPaint/scale:2/course:0/painted:0", 1.2},
        {"Training step, 480 x 640, in order", "TrainingStep/scale:2/course:1/painted:0",
         "FloorPaint/scale:2/course:0/painted:0", 1.2},
        {"Training step, 480 x 640, pictured questions", "TrainingStep/scale:2/course:2/painted:0",
         "FloorPaint/scale:2/course:1/painted:0", 1.2},
        {"Training step, 480 x 640, 520 x 200 pictures", "TrainingStep/scale:2/course:3/painted:0",
         "FloorPaint/scale:2/course:2/painted:0", 1.2},
        // The window sized to the screen at a factor: text, lines and pictures
        // at its resolution.
        {"Training step, 240 x 320 at factor 1", "TrainingStepZoom/zoom:1",
         "FloorPaintZoom/zoom:1", 1.3},
        {"Training step, 240 x 320 at factor 2", "TrainingStepZoom/zoom:2",
         "FloorPaintZoom/zoom:2", 1.3},
        {"Training step, 240 x 320 at factor 3", "TrainingStepZoom/zoom:3",
         "FloorPaintZoom/zoom:3", 1.3},
    };
    for (const auto& step : steps)
      add(step.what, step.name, NAN, step.floor, "floor: the step's work", step.target);
    // The same steps with the window painted and shown: the event loop runs
    // after each step. Floor: the step's work, its repaint asked for and painted.
    const struct {
      const char* what;
      const char* name;
      const char* floor;
    } paintedSteps[] = {
        {"Training step, 240 x 320, random, painted", "TrainingStep/scale:1/course:0/painted:1",
         "FloorPaint/scale:1/course:0/painted:1"},
        {"Training step, 240 x 320, in order, painted", "TrainingStep/scale:1/course:1/painted:1",
         "FloorPaint/scale:1/course:0/painted:1"},
        {"Training step, 480 x 640, random, painted", "TrainingStep/scale:2/course:0/painted:1",
         "FloorPaint/scale:2/course:0/painted:1"},
        {"Training step, 480 x 640, in order, painted", "TrainingStep/scale:2/course:1/painted:1",
         "FloorPaint/scale:2/course:0/painted:1"},
    };
    // The suffix picks the figures of the second file, which were stored under names ending in it;
    // the empty one leaves the names as they are. Without that file the xcb turn is skipped, as
    // its rows would read missing and clear allMet.
    for (const char* platform : {"", " xcb"}) {
      if (*platform && options.benchJsonXcb.empty()) continue;
      for (const auto& step : paintedSteps)
        add(std::string(step.what) + (*platform ? ", xcb" : ", offscreen"),
            std::string(step.name) + platform, NAN, std::string(step.floor) + platform,
            "floor: the step's work, painted", 1.25);
    }
    const struct {
      const char* what;
      const char* name;
    } drifts[] = {
        {"Training step drift, 240 x 320, random", "TrainingStepDrift/scale:1/course:0"},
        {"Training step drift, 240 x 320, in order", "TrainingStepDrift/scale:1/course:1"},
        {"Training step drift, 480 x 640, random", "TrainingStepDrift/scale:2/course:0"},
        {"Training step drift, 480 x 640, in order", "TrainingStepDrift/scale:2/course:1"},
    };
    for (const auto& drift : drifts) {
      // Other than in add, a drift benchmark that was not run is passed over and does not count as
      // a missed target.
      const Figure* d = get(std::string(drift.name) + "/iterations:1/repeats:3");
      if (!d) continue;
      Row row{std::string(drift.what) + ": last vs first 300 of 3000", "", "", "", "", "", ""};
      if (!d->error.empty()) {
        row.value = "failed";
        row.note = d->error;
        allMet = false;
      } else {
        // A counter that is not there becomes NAN, which makes the test below false and the target
        // missed.
        const double first = d->counters.count("first_ms") ? d->counters.at("first_ms") : NAN;
        const double last = d->counters.count("last_ms") ? d->counters.at("last_ms") : NAN;
        const double growth = d->counters.count("rss_growth_kB") ? d->counters.at("rss_growth_kB") : NAN;
        row.value = Time(last * 1000);
        row.floor = Time(first * 1000) + " first";
        row.ratio = Number("%.2f x", last / first);
        row.target = "no growth";
        // The test leaves some room: 2.0 ms for the first steps may become 2.5 ms for the last,
        // and resident memory may grow by less than 1024 kB.
        const bool ok = last <= first * 1.25 && growth < 1024;
        row.met = Met(ok);
        allMet = allMet && ok;
        row.note = Number("resident memory %+.0f kB", growth);
      }
      rows.push_back(row);
    }
    add("BuildExamSheet, all open", "BuildExamSheet/nearly_full:0");
    add("BuildExamSheet, 20 open of 800", "BuildExamSheet/nearly_full:1", NAN, "",
        "draws until an open ticket, by design");
    add("AdvancePosition, random, one open in ticket 40", "AdvanceToLastOpen/in_order:0", NAN, "",
        "~2000 draws of 4 rand by design");
    add("AdvancePosition, in order, one open in ticket 40", "AdvanceToLastOpen/in_order:1", NAN,
        "", "791 moves by design");
  }

  // The text put together for the display is a temporary that lasts until printf has returned, so
  // its c_str() may be passed on.
  std::printf("Marvik benchmarks: Release build, %u cores, QT_QPA_PLATFORM=offscreen%s, "
              "medians of %d runs\n",
              std::thread::hardware_concurrency(),
              options.display.empty() ? "" : (" and xcb on " + options.display).c_str(),
              options.runs);
  {
    const std::time_t now = std::time(nullptr);
    char date[64];
    // gmtime makes the printed UTC true whatever zone the machine is set to.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::printf("Run on %s\n", date);
  }
  double load[3] = {};
  // getloadavg returns how many figures it could get; with fewer than three the line is left out.
  if (getloadavg(load, 3) == 3)
    std::printf("Load average at the end: %.1f %.1f %.1f (other work on the machine shows in "
                "the figures)\n\n", load[0], load[1], load[2]);
  PrintTable(rows);
  std::printf("\n%s\n", allMet ? "Every target met." : "Some target missed (see Met).");
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: marvik-startup-bench --program FILE --floor FILE --content DIR "
               "[--runs N] [--bench-json FILE] [--bench-json-xcb FILE] [--runs-out FILE] "
               "[--display :N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i past the value, so the loop does not take it for an option. At the end of the line
    // it gives an empty string: the check after the loop refuses that for the three needed
    // options, and --runs turns it into 1 through atoi and max.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--program") options.program = next();
    else if (a == "--floor") options.floor = next();
    else if (a == "--content") options.content = next();
    else if (a == "--bench-json") options.benchJson = next();
    else if (a == "--runs-out") options.runsOut = next();
    else if (a == "--display") options.display = next();
    else if (a == "--bench-json-xcb") options.benchJsonXcb = next();
    else if (a == "--runs") options.runs = std::max(1, std::atoi(next().c_str()));
    else return Usage();
  }
  if (options.program.empty() || options.floor.empty() || options.content.empty()) return Usage();

  // Made once the options are checked, so a wrong call copies nothing. It must outlive all runs,
  // because its destructor deletes the programs being started.
  Workspace space(options);
  std::vector<Series> all;
  // The empty name stands for offscreen, which is measured in any case and first.
  std::vector<std::string> displays = {""};
  if (!options.display.empty()) displays.push_back(options.display);
  for (const std::string& display : displays) {
    Series runs;
    runs.platform = display.empty() ? "offscreen" : "xcb";
    // With 15 runs and 2 warm-ups this makes 17 rounds of five starts, 85 for each platform. The
    // floors stand between the two runs of the program, so the runs that are later compared lie
    // close together in time.
    for (int i = 0; i < options.warmups + options.runs; ++i) {
      const Run first = MeasureProgram(space, display, false);
      const Run textFloor = MeasureFloor(space, options.floor, "--text", display);
      const Run floor = MeasureFloor(space, options.floor, "", display);
      const Run systemFloor = MeasureFloor(space, options.floor, "--system-fonts", display);
      const Run returning = MeasureProgram(space, display, true);
      for (const auto& [run, who] :
           {std::pair{&first, "first start"}, std::pair{&textFloor, "text floor"},
            std::pair{&floor, "floor"}, std::pair{&systemFloor, "old floor"},
            std::pair{&returning, "returning user"}}) {
        // Warm-up runs have to succeed as well. One failure ends the program with 1 and no table,
        // so Report gets only whole rounds; returning from main still removes the Workspace.
        if (!run->ok) {
          std::fprintf(stderr, "start-up run failed (%s, %s): %s\n", who,
                       runs.platform.c_str(), run->problem.c_str());
          return 1;
        }
      }
      if (i < options.warmups) continue;
      runs.first.push_back(first);
      runs.textFloor.push_back(textFloor);
      runs.floor.push_back(floor);
      runs.systemFloor.push_back(systemFloor);
      runs.returning.push_back(returning);
    }
    all.push_back(std::move(runs));
  }
  if (!options.runsOut.empty()) {
    // Every counted run, for a closer look at the spread.
    std::ofstream out(options.runsOut);
    // Tab-separated, with the runs counted from 1 after the warm-ups, so equal run numbers on one
    // platform belong to the same round.
    out << "platform\tseries\trun\tready_ms\texit_ms\tpeak_mb\n";
    for (const Series& runs : all)
      for (const auto& [series, name] :
           {std::pair{&runs.first, "first"}, std::pair{&runs.textFloor, "text-floor"},
            std::pair{&runs.floor, "floor"}, std::pair{&runs.systemFloor, "old-floor"},
            std::pair{&runs.returning, "returning"}})
        for (std::size_t i = 0; i < series->size(); ++i)
          out << runs.platform << '\t' << name << '\t' << i + 1 << '\t' << (*series)[i].readyMs
              << '\t' << (*series)[i].exitMs << '\t' << (*series)[i].peakMb << '\n';
  }
  return Report(options, all);
}
