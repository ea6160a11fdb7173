// A corpus of damaged pictures, made here from every format the engine writes, through every
// operation that reads a picture: each gives its failure value when the engine cannot decode
// the file and its success when it can, shows nothing, and leaves nothing behind.
#include <cstdint>
#include <functional>

#include "reliability.h"

#include <objidl.h>
#include <gdiplus.h>

using namespace reliability;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

struct Damaged {
  std::string name, bytes;
};

void PutBE32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
void PutLE32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void PutLE16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v), b[at + 1] = static_cast<char>(v >> 8);
}
void PutBE16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v >> 8), b[at + 1] = static_cast<char>(v);
}
uint16_t LE16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t LE32(const std::string& b, size_t at) { return LE16(b, at) | uint32_t{LE16(b, at + 2)} << 16; }

uint32_t Crc32(const char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= static_cast<uint8_t>(p[i]);
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// The same picture with width and height declared far beyond what the bytes hold; the
// checksums that would give the lie away are made good.
std::string HugeDeclaredSize(const std::string& ext, std::string b) {
  if (ext == ".bmp") {
    PutLE32(b, 18, 0x7FFFFFFF), PutLE32(b, 22, 0x7FFFFFFF);
  } else if (ext == ".png") {  // IHDR is the first chunk: width at 16, height at 20, CRC at 29
    PutBE32(b, 16, 0x7FFFFFFF), PutBE32(b, 20, 0x7FFFFFFF);
    PutBE32(b, 29, Crc32(b.data() + 12, 17));
  } else if (ext == ".gif") {  // the screen, and the image descriptor after the colour table
    PutLE16(b, 6, 0xFFFF), PutLE16(b, 8, 0xFFFF);
    size_t at = b.find('\x2C', 13);
    if (at != std::string::npos && at + 9 < b.size()) PutLE16(b, at + 5, 0xFFFF), PutLE16(b, at + 7, 0xFFFF);
  } else if (ext == ".jpg") {  // the frame header
    size_t at = b.find("\xFF\xC0");
    if (at != std::string::npos) PutBE16(b, at + 5, 0xFFFF), PutBE16(b, at + 7, 0xFFFF);
  } else if (ext == ".tif" && b.size() > 8 && b[0] == 'I') {  // ImageWidth and ImageLength
    uint32_t ifd = LE32(b, 4);
    for (uint16_t i = 0, n = LE16(b, ifd); i < n && ifd + 14 + 12 * i <= b.size(); ++i) {
      size_t entry = ifd + 2 + 12 * i;
      uint16_t tag = LE16(b, entry), type = LE16(b, entry + 2);
      if (tag != 256 && tag != 257) continue;
      if (type == 3) PutLE16(b, entry + 8, 0xFFFF);
      else PutLE32(b, entry + 8, 0x7FFFFFFF);
    }
  }
  return b;
}

// Every format, written by the library itself (its GIF is whole where the engine's alone is not).
std::vector<Damaged> Corpus(ORVIX& o, const ScratchDir& dir) {
  std::vector<Damaged> corpus;
  std::string source = dir / "pattern.png";
  EXPECT_TRUE(testing_support::Encode(Pattern(37, 23), source));
  for (const char* ext : Extensions) {
    std::string whole = dir / (std::string("whole") + ext);
    EXPECT_EQ(o.CONVERTIMAGE(source, whole), 1) << ext;
    std::string b = ReadFile(whole);
    EXPECT_GT(b.size(), 40u) << ext;
    std::string e = ext;
    corpus.push_back({"whole" + e, b});
    for (size_t cut : {size_t{1}, size_t{8}, size_t{30}, b.size() / 4, b.size() / 2, b.size() - 1})
      corpus.push_back({"cut" + std::to_string(cut) + e, b.substr(0, cut)});
    std::string header = b, body = b;
    for (size_t i = 1; i < 24; ++i) header[i] ^= 0x5A;
    for (size_t i = b.size() / 3; i < 2 * b.size() / 3; i += 7) body[i] ^= 0xFF;
    corpus.push_back({"flippedheader" + e, header});
    corpus.push_back({"flippedbody" + e, body});
    corpus.push_back({"hugesize" + e, HugeDeclaredSize(e, b)});
    if (e == ".bmp") {
      // A compression that no BMP has: the platform's bitmap loader takes it, the engine does
      // not.
      std::string unknown = b;
      PutLE32(unknown, 30, 255);
      corpus.push_back({"compression255" + e, unknown});
    }
    corpus.push_back({"empty" + e, ""});
    corpus.push_back({"text" + e, "This is a text file and no picture at all.\r\n"});
  }
  return corpus;
}

// Whether the platform's own bitmap loader takes the file (the clipboard's path for BMP files).
bool LoadsAsBitmap(const std::string& file) {
  HANDLE h = LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (h) DeleteObject(h);
  return h != nullptr;
}

// What the engine itself makes of a file, loading a copy of it. This Wine's engine keeps a file
// open for good when it fails to load some damaged BMP files (a decoder that keeps its stream):
// such a file cannot be removed while the process runs.
struct EngineView {
  bool loads = false, keepsOpen = false;
};
EngineView Probe(const std::string& file, const std::string& copy) {
  EngineView view;
  if (!CopyFileA(file.c_str(), copy.c_str(), FALSE)) return view;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  Gdiplus::GpImage* image = nullptr;
  std::wstring wide(copy.begin(), copy.end());
  Gdiplus::DllExports::GdipLoadImageFromFile(wide.c_str(), &image);
  view.loads = image != nullptr;
  if (image) Gdiplus::DllExports::GdipDisposeImage(image);
  Gdiplus::GdiplusShutdown(token);
  view.keepsOpen = !DeleteFileA(copy.c_str()) && GetLastError() == ERROR_SHARING_VIOLATION;
  return view;
}

TEST(BadPictures, EveryReadingOperationGivesItsResultAndLeavesNothing) {
  ScratchDir dir;
  OwnTempDir temp;
  Orvix o;
  ASSERT_EQ(o->ENGINELOADED, 1);
  std::vector<Damaged> corpus = Corpus(*o, dir);
  ASSERT_EQ(corpus.size(), 61u);
  host::Report* report = host::OpenReport();
  host::AddImage(report, 1);
  const std::string out = dir / "out.png";
  testing_support::Messages().clear();
  int decodable = 0, held = 0;
  std::vector<std::string> left;  // files the engine holds open, which nobody can remove
  {
    Window window;
    host::Window* w = window.get();
    ASSERT_EQ(o->LOADIMAGE(w, dir / "whole.png", 1), 1);
    int windows = OwnWindows();
    for (const Damaged& d : corpus) {
      SCOPED_TRACE(d.name);
      std::string file = dir / d.name;
      ASSERT_TRUE(WriteFile(file, d.bytes));
      const EngineView engine = Probe(file, dir / ("probe_" + d.name));
      const bool good = engine.loads, keptOpen = engine.keepsOpen;
      decodable += good;
      held += keptOpen;
      const LONG success = good ? 1 : 0;
      EXPECT_EQ(o->CONVERTIMAGE(file, out), success);
      EXPECT_EQ(testing_support::FileExists(out), good);
      DeleteFileA(out.c_str());
      EXPECT_EQ(o->CONVERTTOGRAYSCALEIMAGE(file, out), success);
      EXPECT_EQ(testing_support::FileExists(out), good);
      DeleteFileA(out.c_str());
      // A failed load reports the host's error code and keeps the control's picture.
      const std::string kept = host::ControlPicture(w, 1);
      LONG loaded = o->LOADIMAGE(w, file, 1);
      EXPECT_EQ(loaded == 1, good) << "LOADIMAGE gave " << loaded;
      if (!good) {
        EXPECT_TRUE(host::ControlPicture(w, 1) == kept) << "the control's picture changed";
      }
      EXPECT_EQ(o->LOADIMAGE(report, file, 1) == 1, good);
      host::Blob* blob = host::NewBlob(d.bytes);
      EXPECT_EQ(o->LOADIMAGE(w, blob, 2) == 1, good);
      EXPECT_EQ(o->DISPLAYIMAGE(w, blob, 2, 0, 0), success);
      EXPECT_EQ(o->DRAWIMAGE(w, blob, 3, 0, 0, 30), success);
      host::DisposeBlob(blob);
      EXPECT_EQ(o->DISPLAYIMAGE(w, file, 2, 0, 1), success);
      EXPECT_EQ(o->DRAWIMAGE(w, file, 3, 0, 0, 45), success);
      EXPECT_EQ(testing_support::Messages(), std::vector<testing_support::ShownMessage>{});
      testing_support::Messages().clear();

      // The clipboard takes BMP files through the platform's bitmap loader, others through a
      // conversion; a bitmap it cannot load is reported with its one message. The platform's
      // loader takes cut and oddly compressed BMP files too, but the clipboard refuses what
      // every other operation refuses.
      if (d.name == "compression255.bmp") {
        EXPECT_TRUE(LoadsAsBitmap(file)) << "the row no longer shows the platform's loader";
      }
      EXPECT_EQ(o->COPYTOCLIPBOARD(file), success);
      for (const auto& m : testing_support::Messages())
        EXPECT_EQ(m.text, "There was an error while loading the bitmap");
      testing_support::Messages().clear();

      EXPECT_EQ(OwnWindows(), windows);
      std::vector<std::string> now = temp.files();
      if (keptOpen) {
        // Only the staged copies of the three BLOB forms, held by the engine, may stay.
        EXPECT_LE(now.size(), left.size() + 3);
        for (const auto& name : now) EXPECT_TRUE(name.starts_with("_hv")) << name;
        left = now;
      } else {
        EXPECT_EQ(now, left);
      }
    }
  }
  host::CloseReport(report);
  RecordProperty("files_the_engine_keeps_open", held);
  // The corpus must hold both kinds, or it shows nothing.
  EXPECT_GE(decodable, 5);
  EXPECT_LT(decodable, static_cast<int>(corpus.size()) - 20);
}

}  // namespace
