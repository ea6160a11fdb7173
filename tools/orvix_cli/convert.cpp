// convert and gray: one picture, or a batch of files, patterns and folders, on one or more
// worker threads (the engine runs threads side by side; each worker has an object of its own).
// What a batch prints does not depend on the number of workers: each file's progress line and
// messages come out in the files' order.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "budget.h"
#include "capi/orvix_c.h"
#include "cli.h"
#include "core/canvas_limit.h"
#include "core/format_table.h"
#include "base/handles.h"
#include "core/orvix.h"
#include "file_names.h"
#include "core/temp_files.h"
#include "core/write_failure.h"

namespace cli {

namespace {

// The settings of a conversion, as orvix_convert_ex takes them.
struct Settings {
  long quality = 0, width = 0, height = 0, flags = 0;
};

// The box of --resize as its width and height (0: not given) and flags: W, Wx, xH or WxH, then
// ! (exactly that), > (only shrinking) or < (only enlarging); or P% or PxQ% of the picture's
// sides. False when it is none of these.
bool ReadBox(std::string r, unsigned long& width, unsigned long& height, long& flags) {
  const bool percent = !r.empty() && r.back() == '%';
  const char suffix = !r.empty() && std::strchr("!<>", r.back()) ? r.back() : 0;
  if (percent || suffix) r.pop_back();
  const std::size_t x = r.find_first_of("xX");
  const std::string across = r.substr(0, x), down = x == std::string::npos ? "" : r.substr(x + 1);
  // Digits only: a scan would take a sign, and "-5" as a large number. Past the range it gives
  // the largest number, which the bounds then refuse.
  auto side = [](const std::string& digits, unsigned long& n) {
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    n = digits.empty() ? 0 : std::strtoul(digits.c_str(), nullptr, 10);
    return digits.empty() || n >= 1;
  };
  if (!side(across, width) || !side(down, height) || (!width && !height)) return false;
  if (percent) {
    if (!width || (x != std::string::npos && !height)) return false;
    if (!height) height = width;
    flags |= ORVIX_PERCENT;
  }
  if (suffix == '!') flags |= ORVIX_EXACT_SIZE;
  if (suffix == '>') flags |= ORVIX_SHRINK_ONLY;
  if (suffix == '<') flags |= ORVIX_ENLARGE_ONLY;
  return true;
}

// Reads --quality, --resize, --auto-orient, --no-auto-orient and --gray; BadArguments (said)
// when one is wrong.
int ReadSettings(const Command& me, const Given& given, bool gray, Settings& s) {
  if (given.has("quality")) {
    const std::string q = given.value("quality");
    char* end = nullptr;
    s.quality = std::strtol(q.c_str(), &end, 10);
    if (q.empty() || *end || s.quality < 1 || s.quality > 100)
      return Misuse(me, "--quality takes a number from 1 to 100: " + q);
  }
  if (given.has("resize")) {
    const std::string r = given.value("resize");
    unsigned long w = 0, h = 0;
    if (!ReadBox(r, w, h, s.flags))
      return Misuse(me, "--resize takes WIDTHxHEIGHT, WIDTHx or xHEIGHT, each with ! (exactly), "
                        "> (only shrinking) or < (only enlarging) if wanted, or PERCENT%: " + r);
    // A box is bounded as a picture is, so that every picture fitted into it is within bounds;
    // a size made from the picture's is bounded when that picture is converted.
    if (!(s.flags & ORVIX_PERCENT) && !orvix::CanvasFits(std::max(w, 1ul), std::max(h, 1ul)))
      return Misuse(me, orvix::TooLargeMessage(std::max(w, 1ul), std::max(h, 1ul)));
    s.width = static_cast<long>(std::min<unsigned long>(w, LONG_MAX));
    s.height = static_cast<long>(std::min<unsigned long>(h, LONG_MAX));
  }
  // Turned upright unless told otherwise: the copy would lose the tag that turns it on screen.
  if (given.has("auto-orient") && given.has("no-auto-orient"))
    return Misuse(me, "--auto-orient and --no-auto-orient contradict each other");
  if (given.has("no-auto-orient")) s.flags |= ORVIX_NO_AUTO_ORIENT;
  if (gray || given.has("gray")) s.flags |= ORVIX_GRAY;
  return Success;
}

// Why the file cannot be opened for reading as the engine opens it (sharing it for reading
// only); nothing when it can.
std::optional<std::string> WhyNotOpened(const std::string& file) {
  orvix::UniqueKernelHandle opened = orvix::OwnedFile(CreateFileW(
      Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (opened) return std::nullopt;
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return ": in use by another program";
  return ": cannot be opened (system error " + std::to_string(error) + ")";
}

// One conversion; its messages go through Complain.
int ConvertOne(ORVIX& image, const std::string& source, const std::string& destination,
               const Settings& s) {
  if (orvix::MimeTypeFor(destination).empty()) {
    Complain(NoFormat(destination));
    return BadArguments;
  }
  auto from = LibraryName(source);
  if (!from) {
    Complain(Unreachable(source));
    return Unreadable;
  }
  auto to = LibraryName(destination);
  if (!to) {
    Complain(Unreachable(destination));
    return WriteFailed;
  }
  if (!Exists(source)) {
    Complain(source + ": no such file");
    return Unreadable;
  }
  long frames = 0;
  const unsigned long reported = orvix::WriteFailuresReported();
  if (orvix_convert_ex(&image, from->c_str(), to->c_str(), s.quality, s.width, s.height, s.flags,
                       &frames) == 1) {
    if (frames > 1)
      Complain(source + ": only the first of its " + std::to_string(frames) +
               " pages was converted");
    return Success;
  }
  // Only a failure asks why: was there a picture to write? A file the engine cannot open (held
  // by another program, say) is no answer about the picture in it.
  if (frames == 0 && !orvix_reads_picture(&image, from->c_str())) {
    Complain(source + WhyNotOpened(source).value_or(": not a picture the engine reads"));
    return Unreadable;
  }
  // The library says why a file could not be written ("<file>: cannot be written: <reason>").
  if (Key(source) == Key(destination))
    Complain(destination + ": is the source itself");
  else if (orvix::WriteFailuresReported() == reported)
    Complain(destination + ": cannot be written");
  return WriteFailed;
}

// A file of a batch: where it goes, or why it does not.
struct Job {
  std::string source, destination;
  std::string refusal;  // said instead of converting
  int refusalCode = Success;
  bool kept = false;    // -n: the destination was there before
  int after = -1;       // --overwrite: the earlier job of the same destination
};

struct Done {
  int code = Success;
  std::string messages;
};

Done Run(ORVIX& image, const Job& job, const Settings& s) {
  Done done;
  HeldMessages hold(done.messages);
  if (!job.refusal.empty()) {
    Complain(job.refusal);
    done.code = job.refusalCode;
  } else if (!job.kept) {
    done.code = ConvertOne(image, job.source, job.destination, s);
  }
  return done;
}

// A file whose work throws (out of memory, above all) fails alone: the batch goes on, and the
// worker that took it takes the next file, so that every worker ends and is joined.
Done Attempt(ORVIX& image, const Job& job, const Settings& s) noexcept {
  const char* why = "an unexpected error";
  Done failed{WriteFailed, {}};
  try {
    return Run(image, job, s);
  } catch (const std::bad_alloc&) {
    why = "out of memory";
    failed.code = NoMemory;
  } catch (...) {
  }
  try {
    failed.messages = "orvix: " + job.source + ": not converted: " + why + "\n";
  } catch (...) {  // no memory for the message either: the code says it
  }
  return failed;
}

// What a file's conversion holds at its largest, from the picture's size: the decoded picture,
// a working copy at 32 bits a pixel (a resize's drawing, the gray copy or the encoder's), and
// the turned copy of a photo stored turned (unless --no-auto-orient). Nothing when the picture cannot be read; the conversion
// then says why.
struct Need {
  long width = 0, height = 0;
  std::uint64_t bytes = 0;
};

Need NeedOf(ORVIX& image, const Job& job, const Settings& s) noexcept {
  Need need;
  orvix_picture_info info;
  try {
    auto name = LibraryName(job.source);
    std::string unsaid;  // the conversion gives its own messages
    HeldMessages hold(unsaid);
    // Reading the information may decode the picture: one file at a time, so that these
    // decodes never pile up beside the reserved conversions.
    static std::mutex reading;
    std::lock_guard lock(reading);
    if (!name || !orvix_get_picture_info(&image, name->c_str(), &info)) return need;
  } catch (...) {  // no memory even for the name: the conversion finds out
    return need;
  }
  const std::uint64_t decoded = std::max<std::uint64_t>(
      1, (std::strtoul(info.pixel_format, nullptr, 10) + 7) / 8);
  const bool turned = !(s.flags & ORVIX_NO_AUTO_ORIENT) && info.orientation > 1;
  const std::uint64_t perPixel = decoded + 4 + (turned ? decoded : 0);
  need.width = info.width;
  need.height = info.height;
  need.bytes = std::uint64_t(std::max(info.width, 0L)) * std::uint64_t(std::max(info.height, 0L)) *
               perPixel;
  return need;
}

// A file converted within the workers' budget. One that fails while others convert is tried
// again alone before it counts: their pictures may have taken the memory it needed. One that
// fails alone for memory, needing more than the whole budget or larger than the engine can
// decode (which the library refuses unread), says so.
Done Budgeted(ORVIX& image, const Job& job, const Settings& s, Budget& budget,
              bool others) noexcept {
  if (!job.refusal.empty() || job.kept) return Attempt(image, job, s);
  // Alone, nothing needs reserving: the size only tells a failure for memory.
  Need need = others ? NeedOf(image, job, s) : Need{};
  Done done;
  {
    Budget::Held held(budget, need.bytes);
    done = Attempt(image, job, s);
  }
  if (done.code == Success || done.code == BadArguments) return done;
  if (others && need.bytes < budget.total()) {
    Budget::Held alone(budget, budget.total());
    if (!need.bytes) need = NeedOf(image, job, s);
    done = Attempt(image, job, s);
  } else if (!need.bytes) {
    need = NeedOf(image, job, s);
  }
  if (done.code == Success || !need.bytes ||
      (done.code != NoMemory && need.bytes <= budget.total() &&
       orvix::DecodedFits(need.width, need.height)))
    return done;
  try {
    done.messages = "orvix: " + job.source + ": not enough memory for " +
                    std::to_string(need.width) + "x" + std::to_string(need.height) + "\n";
  } catch (...) {  // the code says it
    done.messages.clear();
  }
  done.code = NoMemory;
  return done;
}

// A worker's own object, bound to the engine when it could be.
void DisposeWorker(ORVIX* object) { host::Dispose(object); }
using WorkerObject = orvix::Unique<ORVIX*, DisposeWorker>;

// The progress of a batch: on a console one line rewritten in place, otherwise a line a file.
class Progress {
 public:
  explicit Progress(bool quiet) : quiet_(quiet) {
    DWORD mode;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    console_ = GetConsoleMode(out, &mode) != 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console_ && GetConsoleScreenBufferInfo(out, &info) && info.dwSize.X > 20)
      columns_ = static_cast<std::size_t>(info.dwSize.X) - 1;
  }
  // Once a file: one worker shows a file before its work, so that a console shows which.
  void Show(std::size_t i, std::size_t n, const Job& job) {
    if (quiet_ || i + 1 == next_) return;
    next_ = i + 1;
    std::string line = "[" + std::to_string(i + 1) + "/" + std::to_string(n) + "] " + job.source +
                       " -> " + job.destination + (job.kept ? " (kept)" : "");
    if (!console_) return (void)std::printf("%s\n", line.c_str());
    // A line that wraps could not be rewritten: it is cut to the row, in its middle.
    std::wstring wide = Wide(line);
    if (wide.size() > columns_) {
      std::size_t head = wide.find(L"] ") + 2, tail = columns_ - head - 3;
      wide = wide.substr(0, head) + L"..." + wide.substr(wide.size() - tail);
    }
    std::size_t width = wide.size();
    wide.resize(std::max(width, shown_), L' ');  // covers the longer line before it
    std::printf("\r%s", Utf8(wide).c_str());
    std::fflush(stdout);
    shown_ = width;
  }
  // Messages of the file just shown: on a console the progress line ends first.
  void Say(const std::string& messages) {
    if (messages.empty()) return;
    EndLine();
    std::fputs(messages.c_str(), stderr);
    std::fflush(stderr);
  }
  void EndLine() {
    if (console_ && shown_) std::printf("\n");
    std::fflush(stdout);
    shown_ = 0;
  }
  bool quiet() const { return quiet_; }

 private:
  bool quiet_, console_ = false;
  std::size_t shown_ = 0, next_ = 0, columns_ = 79;
};

unsigned DefaultWorkers() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::clamp<unsigned>(info.dwNumberOfProcessors, 1, 8);
}

int Batch(ORVIX& image, const Command& me, const Given& given, const Settings& s) {
  std::string format = given.value("to");
  if (!format.empty() && format[0] == '.') format.erase(0, 1);
  if (format.empty() || orvix::MimeTypeFor("x." + format).empty())
    return Misuse(me, "no format the library writes: " + format + " " + FormatList);
  if (given.operands.empty()) return Misuse(me, "no pictures named");
  unsigned workers = DefaultWorkers();
  if (given.has("jobs")) {
    char* end = nullptr;
    std::string j = given.value("jobs");
    long n = std::strtol(j.c_str(), &end, 10);
    if (j.empty() || *end || n < 1 || n > 64) return Misuse(me, "--jobs takes a number from 1 to 64: " + j);
    workers = static_cast<unsigned>(n);
  }
  const std::string out = given.has("out") ? given.value("out") : ".";
  if (!MakeFolders(out)) {
    Complain(out + ": the folder cannot be made");
    return WriteFailed;
  }

  int worst = Success;
  std::vector<Found> files;
  for (const std::string& operand : given.operands) {
    std::vector<Found> found;
    if (HasWildcards(operand)) {
      found = Matching(operand);
      if (found.empty()) {
        Complain(operand + ": no file matches");
        worst = std::max<int>(worst, Unreadable);
      }
    } else if (IsFolder(operand)) {
      found = PicturesIn(operand, given.has("recursive"), out);  // not the last run's output
    } else {
      found.push_back({operand, ""});
    }
    files.insert(files.end(), found.begin(), found.end());
  }

  // Each worker has an object of its own, made before any file is touched; one that cannot bind
  // the engine ends the batch as a single worker's would (the library said why).
  workers = std::min<unsigned>(workers, static_cast<unsigned>(std::max<std::size_t>(files.size(), 1)));
  std::vector<WorkerObject> objects;  // the first worker has image
  for (unsigned w = 1; w < workers; ++w) {
    WorkerObject object(host::New<ORVIX>());
    if (!object) Complain("no memory for a worker's object");
    if (!object || object.get()->ENGINELOADED != 1) return NoEngine;
    objects.push_back(std::move(object));
  }

  // Each destination is claimed by the first source that maps to it; a source of the batch is
  // never a destination.
  std::map<std::wstring, std::size_t> claimed, sources;
  for (std::size_t i = 0; i < files.size(); ++i) sources.emplace(Key(files[i].path), i);
  std::vector<Job> jobs(files.size());
  std::map<std::wstring, std::string> folders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Job& job = jobs[i];
    job.source = files[i].path;
    const std::string folder = Join(out, files[i].subfolder);
    folders.emplace(Key(folder), folder);
    job.destination = Join(folder, Stem(job.source) + "." + format);
    std::wstring key = Key(job.destination);
    auto source = sources.find(key);
    auto earlier = claimed.find(key);
    if (source != sources.end()) {
      job.refusal = job.destination + (source->second == i ? ": is the source itself"
                                                           : ": would replace " +
                                                                 files[source->second].path +
                                                                 ", a source of this batch");
      job.refusalCode = WriteFailed;
    } else if (earlier != claimed.end() && !given.has("overwrite")) {
      job.refusal = job.destination + ": already written from " + jobs[earlier->second].source +
                    "; not replaced by " + job.source + " (--overwrite allows it)";
      job.refusalCode = WriteFailed;
    } else if (given.has("no-clobber") && earlier == claimed.end() && Exists(job.destination)) {
      job.kept = true;
    } else {
      if (earlier != claimed.end()) job.after = static_cast<int>(earlier->second);
      claimed[key] = i;
      if (!files[i].subfolder.empty() && !MakeFolders(folder)) {
        job.refusal = folder + ": the folder cannot be made";
        job.refusalCode = WriteFailed;
      }
    }
  }

  // An earlier run that was ended part way left its pictures under reserved names beside them.
  for (const auto& [key, folder] : folders)
    if (auto name = LibraryName(folder)) orvix::RemoveStaleBeside(*name);

  Progress progress(given.has("quiet"));
  Budget budget(Budget::OfThisProcess());
  std::vector<Done> done(jobs.size());
  std::size_t converted = 0, kept = 0, failed = 0;
  auto commit = [&](std::size_t i) {
    progress.Show(i, jobs.size(), jobs[i]);
    progress.Say(done[i].messages);
    worst = std::max(worst, done[i].code);
    if (done[i].code != Success) ++failed;
    else if (jobs[i].kept) ++kept;
    else ++converted;
  };
  if (workers <= 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      progress.Show(i, jobs.size(), jobs[i]);  // before the work: the file being converted
      done[i] = Budgeted(image, jobs[i], s, budget, false);
      commit(i);
    }
  } else {
    // Each worker takes the next file; the main thread prints them in order as they finish.
    // A job that replaces an earlier one's destination waits for it (taken first, so running).
    std::vector<std::promise<void>> finished(jobs.size());
    std::vector<std::shared_future<void>> ready;
    for (auto& f : finished) ready.push_back(f.get_future().share());
    std::atomic<std::size_t> next{0};
    auto work = [&](ORVIX& object) {
      for (std::size_t i; (i = next++) < jobs.size();) {
        if (jobs[i].after >= 0) ready[jobs[i].after].wait();
        done[i] = Budgeted(object, jobs[i], s, budget, true);
        finished[i].set_value();
      }
    };
    // Declared after all they use, so joined first, however the batch ends.
    std::vector<std::jthread> threads;
    try {
      threads.emplace_back(work, std::ref(image));
      for (WorkerObject& object : objects) threads.emplace_back(work, std::ref(*object.get()));
    } catch (const std::system_error&) {  // no more threads: those running take every file
      if (threads.empty()) work(image);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      ready[i].wait();
      commit(i);
    }
  }
  progress.EndLine();
  if (!progress.quiet()) {
    std::string summary = "converted " + std::to_string(converted) + " of " +
                          std::to_string(jobs.size());
    if (kept) summary += ", " + std::to_string(kept) + " kept";
    if (failed) summary += ", " + std::to_string(failed) + " failed";
    std::printf("%s\n", summary.c_str());
  }
  return worst;
}

int Convert(ORVIX& image, const Given& given, bool gray) {
  const Command& me = Named(gray ? "gray" : "convert");
  Settings s;
  if (int code = ReadSettings(me, given, gray, s)) return code;
  if (given.has("to")) return Batch(image, me, given, s);
  for (const char* batchOnly : {"out", "recursive", "jobs", "overwrite"})
    if (given.has(batchOnly)) return Misuse(me, std::string("--") + batchOnly + " needs --to");
  if (given.operands.size() != 2)
    return Misuse(me, std::string(me.name) + " takes SRC and DST (or --to FORMAT for a batch)");
  const std::string &source = given.operands[0], &destination = given.operands[1];
  if (HasWildcards(source)) return Misuse(me, source + ": a pattern needs --to FORMAT");
  if (given.has("no-clobber") && Exists(destination)) {
    if (!given.has("quiet")) std::printf("%s: kept\n", destination.c_str());
    return Success;
  }
  // As a batch's file: a picture too large for this process says so.
  Budget budget(Budget::OfThisProcess());
  Job job;
  job.source = source;
  job.destination = destination;
  Done done = Budgeted(image, job, s, budget, false);
  std::fputs(done.messages.c_str(), stderr);
  return done.code;
}

}  // namespace

int RunConvert(ORVIX& image, const Given& given) { return Convert(image, given, false); }
int RunGray(ORVIX& image, const Given& given) { return Convert(image, given, true); }

}  // namespace cli
