// Mutated pictures through every reading operation. fuzz.sh runs this program three ways: it
// writes the seeds (FuzzSeeds), zzuf mutates them into cases, and the driver (Fuzz) hands the
// cases in batches to child processes, of this program (FuzzChild) and of the command-line
// tool's info, so that a crash or a hang is counted against its case and the run goes on from
// the next one.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "base/handles.h"
#include "reliability.h"

#include <objidl.h>
#include <gdiplus.h>

using namespace reliability;
using orvix::UniqueKernelHandle;
using testing_support::Decode;
using testing_support::DecodeBytes;
using testing_support::Le;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

std::string Env(const char* name) {
  char value[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// ---- Seeds: every format the engine reads, in its common variants ----

std::string InfoHeader(int width, int height, int bits, uint32_t compression, uint32_t colours) {
  return Le{}.u32(40).u32(width).u32(height).u16(1).u16(bits).u32(compression).u32(0)
      .u32(2835).u32(2835).u32(colours).u32(0).b;
}

std::string Palette(int colours) {
  Le t;
  for (int i = 0; i < colours; ++i) t.u8(255 - 13 * i).u8(60 + 11 * i).u8(17 * i).u8(0);
  return t.b;
}

std::string FileHeader(const std::string& info, const std::string& pixels) {
  return Le{}.raw("BM").u32(14 + info.size() + pixels.size()).u32(0).u32(14 + info.size()).b +
         info + pixels;
}

// 11 x 7 at 8 bits, 16 colours used.
std::string Bmp8() {
  std::string pixels;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 12; ++x) pixels += static_cast<char>((x * 3 + y) % 16);
  }
  return FileHeader(InfoHeader(11, 7, 8, BI_RGB, 16) + Palette(16), pixels);
}

// 12 x 6 at 8 bits, run-length encoded: runs, an absolute run, a delta and the end marks.
std::string BmpRle8() {
  Le p;
  for (int y = 0; y < 6; ++y) {
    if (y == 3) {
      p.u8(0).u8(2).u8(4).u8(1);  // delta: 4 right, 1 up (row 3 stays background)
      p.u8(8).u8(5).u8(0).u8(0);  // the rest of row 4
      continue;
    }
    if (y == 4) continue;
    p.u8(4).u8(y).u8(0).u8(4).u8(1).u8(2).u8(3).u8(4).u8(4).u8(y + 5);  // run, absolute, run
    p.u8(0).u8(0);
  }
  p.u8(0).u8(1);
  return FileHeader(InfoHeader(12, 6, 8, BI_RLE8, 16) + Palette(16), p.b);
}

// An icon of one image: the image's bytes and its directory entry.
std::string Icon(int width, int height, const std::string& image) {
  return Le{}.u16(0).u16(1).u16(1).u8(width).u8(height).u8(0).u8(0).u16(1).u16(32)
             .u32(image.size()).u32(22).b + image;
}

// 16 x 16 at 32 bits with its mask: the header's height counts both.
std::string IconBmp() {
  std::string pixels = InfoHeader(16, 32, 32, BI_RGB, 0);
  for (int i = 0; i < 16 * 16; ++i) pixels += Le{}.u8(i).u8(255 - i).u8(i * 7).u8(255).b;
  pixels += std::string(16 * 4, '\0');
  return Icon(16, 16, pixels);
}

// Whether the engine makes an image (of any kind) of the file.
bool EngineLoads(const std::string& file) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  Gdiplus::GpImage* image = nullptr;
  std::wstring wide(file.begin(), file.end());
  Gdiplus::DllExports::GdipLoadImageFromFile(wide.c_str(), &image);
  if (image) Gdiplus::DllExports::GdipDisposeImage(image);
  Gdiplus::GdiplusShutdown(token);
  return image != nullptr;
}

TEST(FuzzSeeds, EveryFormatTheEngineReads) {
  const std::string dir = Env("ORVIX_FUZZ_SEEDS");
  if (dir.empty()) GTEST_SKIP() << "run by fuzz.sh";
  Orvix o;
  ASSERT_EQ(o->ENGINELOADED, 1);
  ScratchDir scratch;
  const std::string source = scratch / "pattern.png";
  ASSERT_TRUE(testing_support::Encode(Pattern(37, 23), source));
  for (const char* ext : Extensions)
    ASSERT_EQ(o->CONVERTIMAGE(source, dir + "pattern" + ext), 1) << ext;
  const std::string png = ReadFile(dir + "pattern.png");
  const std::map<std::string, std::string> made = {
      {"palette.bmp", Bmp8()},
      {"rle8.bmp", BmpRle8()},
      {"bitmap.ico", IconBmp()},
      {"png.ico", Icon(37, 23, png)},
      {"drawing.emf", testing_support::Metafile(true)},
      {"drawing.wmf", testing_support::Metafile(false)},
      {"letter_f.png", ReadFile(testing_support::FixturePath("letter_f.png"))},
      {"progressive.jpg", ReadFile(testing_support::FixturePath("progressive.jpg"))},
  };
  for (const auto& [name, bytes] : made) ASSERT_TRUE(WriteFile(dir + name, bytes)) << name;
  // A seed the engine does not read would test only the refusal. The engine reads metafiles
  // too, though not as bitmaps: the library refuses them, after the engine's parser has seen them.
  for (const auto& [name, bytes] : made) {
    const bool metafile = name.ends_with(".emf") || name.ends_with(".wmf");
    EXPECT_EQ(o->CONVERTIMAGE(dir + name, scratch / "check.png"), metafile ? 0 : 1) << name;
    EXPECT_TRUE(EngineLoads(dir + name)) << name;
  }
}

// ---- The child: one case after another, a line for each ----

// What one reading operation made of a case.
enum class Outcome { Refused, Valid, Unusable, Left };
constexpr const char* OutcomeNames[] = {"refused", "valid", "unusable", "left"};

bool ClipboardHasPicture() {
  if (!OpenClipboard(nullptr)) return false;
  bool has = IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
  CloseClipboard();
  return has;
}

void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) EmptyClipboard(), CloseClipboard();
}

// Every reading operation of the library on one file. A success must leave a usable result (a
// file or control picture that decodes, a picture on the clipboard, a drawing of a picture the
// engine reads); a failure must leave no output; neither may leave a temporary file.
std::vector<std::pair<const char*, Outcome>> ReadEveryWay(ORVIX& o, host::Window* w,
                                                          const std::string& file,
                                                          const std::string& out,
                                                          const OwnTempDir& temp) {
  std::vector<std::pair<const char*, Outcome>> results;
  auto written = [&](LONG result) {
    bool exists = testing_support::FileExists(out);
    Outcome outcome = result != 1 ? (exists ? Outcome::Left : Outcome::Refused)
                                  : (Decode(out).argb.empty() ? Outcome::Unusable : Outcome::Valid);
    DeleteFileA(out.c_str());
    return outcome;
  };
  results.emplace_back("convert", written(o.CONVERTIMAGE(file, out)));
  results.emplace_back("gray", written(o.CONVERTTOGRAYSCALEIMAGE(file, out)));
  auto judged = [&](LONG result, auto usable) {
    return result != 1 ? Outcome::Refused : usable() ? Outcome::Valid : Outcome::Unusable;
  };
  LONG loaded = o.LOADIMAGE(w, file, 1);
  // The control's BMP, decoded again where this 32-bit process has room for a second copy (a
  // few hundred bytes of run-length code can declare a picture of 800 MB): a whole BMP else.
  results.emplace_back("load", judged(loaded, [&] {
    const std::string bmp = host::ControlPicture(w, 1);
    if (bmp.size() > (64u << 20)) {
      uint32_t declared = 0;  // the file's size, as its header gives it
      std::memcpy(&declared, bmp.data() + 2, sizeof declared);
      return bmp.starts_with("BM") && declared == bmp.size();
    }
    return !DecodeBytes(bmp).argb.empty();
  }));
  // A drawing succeeds only with a picture the engine reads (a metafile among them). The file
  // passed the library's check of its structure, so the engine may see it here too.
  auto engineReads = [&] { return EngineLoads(file); };
  results.emplace_back("display", judged(o.DISPLAYIMAGE(w, file, 2, 0, 1), engineReads));
  results.emplace_back("draw", judged(o.DRAWIMAGE(w, file, 3, 0, 0, 45), engineReads));
  EmptyTheClipboard();
  LONG copied = o.COPYTOCLIPBOARD(file);
  results.emplace_back("clipboard", judged(copied, ClipboardHasPicture));
  testing_support::Messages().clear();
  if (!temp.files().empty()) results.emplace_back("temporaries", Outcome::Left);
  return results;
}

TEST(FuzzChild, CasesOfTheList) {
  const std::string list = Env("ORVIX_FUZZ_LIST");
  if (list.empty()) GTEST_SKIP() << "run by the Fuzz driver";
  const int first = std::atoi(Env("ORVIX_FUZZ_FIRST").c_str());
  const int last = std::atoi(Env("ORVIX_FUZZ_LAST").c_str());
  std::vector<std::string> cases;
  std::string text = ReadFile(list);
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    cases.push_back(text.substr(at, end - at));
  ScratchDir outputs;  // outside the temporary folder the library's files are looked for in
  OwnTempDir temp;
  Orvix o;
  ASSERT_EQ(o->ENGINELOADED, 1);
  Window window;
  for (int i = first; i <= last && i < static_cast<int>(cases.size()); ++i) {
    std::string line = "case " + std::to_string(i);
    for (const auto& [operation, outcome] :
         ReadEveryWay(*o, window.get(), cases[i], outputs / "out.png", temp))
      line += std::string(" ") + operation + "=" + OutcomeNames[static_cast<int>(outcome)];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (const std::string& name : temp.files()) DeleteFileA((temp / name).c_str());
    host::Pump();
  }
}

// ---- The driver ----

// How a child process went: what it wrote, and how it ended.
struct ChildRun {
  std::string output;
  bool finished = false, hung = false;
  std::string crash;  // the exception that ended it
};

// Runs a command, with its output in a file, as its debugger: an exception nothing in the child
// handles ends it there and then (no crash dialog, no debugger of the platform's), and so does
// an output that has not grown for hangMs (a child busy with one case that long has hung).
ChildRun RunChild(const std::string& commandLine, const std::string& outputFile, DWORD hangMs) {
  ChildRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueKernelHandle output(CreateFileA(outputFile.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        &inherit, CREATE_ALWAYS, 0, nullptr));
  if (output.get() == INVALID_HANDLE_VALUE) return output.release(), run;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = startup.hStdError = output.get();
  PROCESS_INFORMATION pi{};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, nullptr, &startup, &pi)) {
    run.crash = "not started";
    return run;
  }
  UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  LARGE_INTEGER size{}, seen{};
  ULONGLONG progress = GetTickCount64();
  for (bool ended = false; !ended;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, 200)) {
      GetFileSizeEx(output.get(), &size);
      if (size.QuadPart != seen.QuadPart) seen = size, progress = GetTickCount64();
      if (!run.hung && GetTickCount64() - progress > hangMs) {
        run.hung = true;
        TerminateProcess(process.get(), 1);
      }
      continue;
    }
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        UniqueKernelHandle{event.u.CreateProcessInfo.hFile};
        break;
      case LOAD_DLL_DEBUG_EVENT:
        UniqueKernelHandle{event.u.LoadDll.hFile};
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& e = event.u.Exception.ExceptionRecord;
        if (event.u.Exception.dwFirstChance) {
          // The loader's breakpoint is the debugger's; any other exception is the child's own.
          if (e.ExceptionCode != EXCEPTION_BREAKPOINT) answer = DBG_EXCEPTION_NOT_HANDLED;
        } else if (run.crash.empty()) {
          char text[64];
          std::snprintf(text, sizeof text, "exception %08lX at %p", e.ExceptionCode,
                        e.ExceptionAddress);
          run.crash = text;
          TerminateProcess(process.get(), e.ExceptionCode);
        }
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        ended = true;
        run.finished = !run.hung && run.crash.empty() && event.u.ExitProcess.dwExitCode < 0x100;
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
  output.reset();
  run.output = ReadFile(outputFile);
  return run;
}

struct Counts {
  int processes = 0, crashes = 0, hangs = 0, refusals = 0, valid = 0, unusable = 0, left = 0;
  std::vector<std::string> faults;  // what failed, by case
};

// One kind of worker: the command for cases first..last, and the results of one case that
// its output reports (nothing when the case is not reported).
struct Worker {
  const char* name;
  std::function<std::string(int first, int last)> command;
  std::function<std::optional<std::vector<std::pair<std::string, Outcome>>>(int index,
                                                                            const std::string&)>
      results;
};

// Runs the cases through the worker in batches. When a batch crashes or hangs, the cases it
// did not report run again one process each, so that a fault is charged to its case alone.
void RunCases(const Worker& worker, const std::vector<std::string>& cases, int batch,
              const std::string& outputFile, Counts& counts) {
  constexpr DWORD HangMs = 30000;
  auto account = [&](int i, const std::vector<std::pair<std::string, Outcome>>& results) {
    for (const auto& [operation, outcome] : results) {
      counts.refusals += outcome == Outcome::Refused;
      counts.valid += outcome == Outcome::Valid;
      counts.unusable += outcome == Outcome::Unusable;
      counts.left += outcome == Outcome::Left;
      if (outcome == Outcome::Unusable || outcome == Outcome::Left)
        counts.faults.push_back(cases[i] + ": " + worker.name + " " + operation + " " +
                                OutcomeNames[static_cast<int>(outcome)]);
    }
  };
  // The cases of one process; the first one it did not report (last + 1 when it reported all).
  auto run = [&](int first, int last, bool alone) {
    ++counts.processes;
    ChildRun child = RunChild(worker.command(first, last), outputFile, HangMs);
    int i = first;
    for (; i <= last; ++i) {
      auto results = worker.results(i, child.output);
      if (!results) break;
      account(i, *results);
    }
    if (alone && i == first && !child.finished) {
      ++(child.hung ? counts.hangs : counts.crashes);
      counts.faults.push_back(cases[first] + ": " + worker.name +
                              (child.hung ? " hung" : " crashed: " + child.crash));
    }
    return std::pair{i, child.finished || child.hung};
  };
  const int n = static_cast<int>(cases.size());
  for (int first = 0; first < n;) {
    int last = std::min(first + batch, n) - 1;
    auto [next, ended] = run(first, last, false);
    if (next > last && ended) {
      first = last + 1;
      continue;
    }
    // Output may be lost in a crash: each unreported case of the batch again, alone.
    for (int i = next; i <= last; ++i) run(i, i, true);
    first = last + 1;
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

TEST(Fuzz, MutatedPicturesThroughEveryReadingOperation) {
  const std::string dir = Env("ORVIX_FUZZ_CASES");
  if (dir.empty()) GTEST_SKIP() << "run by fuzz.sh";
  std::vector<std::string> cases;
  for (const std::string& name : testing_support::ListFiles(dir, "*.*"))
    if (!(GetFileAttributesA((dir + name).c_str()) & FILE_ATTRIBUTE_DIRECTORY))
      cases.push_back(dir + name);
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty());
  ScratchDir work;
  std::string list;
  for (const std::string& c : cases) list += c + "\n";
  ASSERT_TRUE(WriteFile(work / "cases.txt", list));
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string tool = testing_support::ExeDir() + "orvix.exe";

  Worker library{"library", [&](int first, int last) {
                   SetEnvironmentVariableA("ORVIX_FUZZ_LIST", (work / "cases.txt").c_str());
                   SetEnvironmentVariableA("ORVIX_FUZZ_FIRST", std::to_string(first).c_str());
                   SetEnvironmentVariableA("ORVIX_FUZZ_LAST", std::to_string(last).c_str());
                   return Quoted(self) + " --gtest_filter=FuzzChild.*";
                 },
                 [](int i, const std::string& output)
                     -> std::optional<std::vector<std::pair<std::string, Outcome>>> {
                   std::string mark = "case " + std::to_string(i) + " ";
                   size_t at = output.find(mark);
                   if (at == std::string::npos) return std::nullopt;
                   size_t end = output.find('\n', at);
                   if (end == std::string::npos) return std::nullopt;
                   std::vector<std::pair<std::string, Outcome>> results;
                   std::string fields = output.substr(at + mark.size(), end - at - mark.size());
                   for (size_t from = 0, to; from < fields.size(); from = to + 1) {
                     to = std::min(fields.find(' ', from), fields.size());
                     std::string field = fields.substr(from, to - from);
                     size_t eq = field.find('=');
                     std::string value = field.substr(eq + 1);
                     for (int k = 0; k < 4; ++k)
                       if (value == OutcomeNames[k])
                         results.emplace_back(field.substr(0, eq), static_cast<Outcome>(k));
                   }
                   return results;
                 }};
  // The tool prints a line for each file it reads, or complains of it on standard error.
  Worker info{"tool", [&](int first, int last) {
                std::string line = Quoted(tool) + " info";
                for (int i = first; i <= last; ++i) line += " " + Quoted(cases[i]);
                return line;
              },
              [&](int i, const std::string& output)
                  -> std::optional<std::vector<std::pair<std::string, Outcome>>> {
                if (output.find("orvix: " + cases[i] + ": ") != std::string::npos)
                  return std::vector<std::pair<std::string, Outcome>>{{"info", Outcome::Refused}};
                size_t at = output.find(cases[i] + ": ");
                if (at == std::string::npos || (at > 0 && output[at - 1] != '\n'))
                  return std::nullopt;
                unsigned width = 0, height = 0;
                size_t comma = output.find(", ", at);
                bool sized =
                    comma != std::string::npos &&
                    std::sscanf(output.c_str() + comma + 2, "%u x %u", &width, &height) == 2;
                return std::vector<std::pair<std::string, Outcome>>{
                    {"info", sized && width && height ? Outcome::Valid : Outcome::Unusable}};
              }};

  Counts counts;
  RunCases(library, cases, Soak() ? 250 : 50, work / "child.txt", counts);
  RunCases(info, cases, 100, work / "tool.txt", counts);
  for (const std::string& fault : counts.faults) ADD_FAILURE() << fault;
  std::printf("fuzz: %zu cases, %d processes, %d crashes, %d hangs, %d refusals, %d valid "
              "outputs, %d unusable successes, %d files left\n",
              cases.size(), counts.processes, counts.crashes, counts.hangs, counts.refusals,
              counts.valid, counts.unusable, counts.left);
  EXPECT_EQ(counts.crashes, 0);
  EXPECT_EQ(counts.hangs, 0);
  EXPECT_EQ(counts.unusable, 0);
  EXPECT_EQ(counts.left, 0);
  // Both kinds, or the run shows nothing.
  EXPECT_GT(counts.refusals, 0);
  EXPECT_GT(counts.valid, 0);
}

}  // namespace
