// Helpers shared by the test programs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/handles.h"
#include "hostrt.h"

namespace testing_support {

// Every message the host shows during a test, in order (main() installs the sink).
struct ShownMessage {
  std::string text, caption;
  long icon;
  bool operator==(const ShownMessage&) const = default;
};
std::vector<ShownMessage>& Messages();
void RecordMessages();  // the host's messages go to Messages() from now on
inline void PrintTo(const ShownMessage& m, std::ostream* os) {
  *os << "{\"" << m.text << "\", \"" << m.caption << "\", " << m.icon << "}";
}

// A fresh folder for one test, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }  // ends in a backslash
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// An environment variable of this process for the life of the object, and back as it was after.
class EnvironmentOverride {
 public:
  EnvironmentOverride(std::string name, const std::string& value);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// TMP for the life of the object (GetTempPathA reads it in this process).
class TmpOverride : public EnvironmentOverride {
 public:
  explicit TmpOverride(const std::string& value) : EnvironmentOverride("TMP", value) {}
};

// TMP points at a fresh folder for the life of the object, so that the library's intermediate
// files of this test are the only ones in it.
class OwnTempDir {
 public:
  OwnTempDir() : tmp_(dir_.path()) {}
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> files() const;  // files only, sorted

 private:
  ScratchDir dir_;
  TmpOverride tmp_;
};

std::string ReadFile(const std::string& name);
bool WriteFile(const std::string& name, const std::string& bytes);
bool FileExists(const std::string& name);
// Names in a folder matching a pattern such as "_hv*.tmp".
std::vector<std::string> ListFiles(const std::string& dir, const std::string& pattern);
std::string TempDir();  // GetTempPathA

// A path beside the test program.
std::string ExeDir();
std::string FixturePath(const std::string& name);  // tests/fixtures/<name>

// One start of the engine that the tests link directly, for the life of the object.
class EngineOn {
 public:
  EngineOn();
  ~EngineOn();
  EngineOn(const EngineOn&) = delete;
  EngineOn& operator=(const EngineOn&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

// Pictures decoded with the real engine (tests link it directly).
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // row by row, top row first
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
  bool empty() const { return width == 0; }
};
Pixels Decode(const std::string& file);                 // empty when it does not decode
Pixels DecodeBytes(const std::string& bytes);
// Writes pixels in the format of the extension (".png", ".bmp", ".jpg", ".gif", ".tif").
bool Encode(const Pixels& p, const std::string& file);
Pixels LetterF();  // the 7 x 9 red F on blue
// Little-endian fields, one call each.
struct Le {
  std::string b;
  Le& u8(uint32_t v) { return b.push_back(static_cast<char>(v)), *this; }
  Le& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Le& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Le& raw(const std::string& s) { return b += s, *this; }
};

// A drawing of 60 x 40 (a rectangle and an ellipse) as an enhanced metafile, or as a
// placeable one.
std::string Metafile(bool enhanced);

// Free slots of this process's GDI handle table (this Wine's GetGuiResources is a stub, so
// they are counted by filling the table with 1 x 1 bitmaps and deleting them again).
long FreeGdiSlots();
// The process's private memory in bytes (GetProcessMemoryInfo).
size_t PrivateBytes();

// Where a Windows path lies on the Unix side (Wine's own kernel32 knows); empty when unknown.
std::string UnixPath(const std::string& windowsPath);

// A block of gigabytes that takes the memory of a few megabytes: views of 1 MB sections side by
// side in one stretch of address space (an x64 process has the room). sections holds the bytes
// each section starts with (zeros after them); layout names the section of each 1 MB piece of the
// block, in order. Read-only; data() is null when it could not be made.
class ViewedBlock {
 public:
  static constexpr SIZE_T Piece = SIZE_T(1) << 20;
  ViewedBlock(const std::vector<std::string>& sections, const std::vector<int>& layout);
  const char* data() const { return data_; }

 private:
  std::vector<orvix::UniqueKernelHandle> sections_;
  std::vector<orvix::UniqueView> views_;
  const char* data_ = nullptr;
};

// The id of a process that has just ended (0 when none could be started): reserved names of
// that id belong to a writer that no longer runs.
DWORD EndedProcessId();

}  // namespace testing_support
