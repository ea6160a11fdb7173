// The tool's options and batches through orvix.exe as a child process: what it wrote, what it
// said and its exit code.
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>

#include "base/handles.h"
#include "run_tool.h"
#include "support.h"

using testing_support::Decode;
using testing_support::Encode;
using testing_support::FileExists;
using testing_support::FixturePath;
using testing_support::LetterF;
using testing_support::Pixels;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tool_test;

namespace {

bool ExistsW(const std::string& utf8) {
  return GetFileAttributesW(Wide(utf8).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A plain picture of the size, each pixel a colour of its place (no two rows alike).
Pixels Field(int width, int height) {
  Pixels p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.argb.push_back(0xFF000000u | (x * 255 / width) << 16 | (y * 255 / height) << 8 |
                       ((x * 7 + y * 13) & 0xFF));
  return p;
}

// A little-endian TIFF of 8-bit gray pages of the given sizes, uncompressed, one strip each,
// with an orientation tag (0112h) when orientation is not 0.
std::string MultiPageTiff(const std::vector<std::pair<int, int>>& pages, int orientation = 0) {
  std::string t = "II*\0\0\0\0\0";
  t.resize(8);
  auto put16 = [&](std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); };
  auto put32 = [&](std::string& s, unsigned long v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
  };
  auto patch32 = [&](std::size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i) t[at + i] = char(v >> (8 * i) & 0xFF);
  };
  std::size_t link = 4;  // where the offset of the next IFD goes
  for (auto [w, h] : pages) {
    std::size_t pixels = t.size();
    for (int i = 0; i < w * h; ++i) t += char(i * 40);
    if (t.size() % 2) t += '\0';
    patch32(link, t.size());
    std::vector<std::pair<unsigned, unsigned>> tags = {{256, 0}, {257, 0}, {258, 8}, {259, 1},
                                                       {262, 1}, {273, 0}, {277, 1}, {278, 0},
                                                       {279, 0}};
    if (orientation) tags.insert(tags.begin() + 6, {274, static_cast<unsigned>(orientation)});
    put16(t, static_cast<unsigned>(tags.size()));
    for (auto [tag, value] : tags) {
      put16(t, tag);
      unsigned long v = tag == 256   ? w
                        : tag == 257 ? h
                        : tag == 273 ? pixels
                        : tag == 278 ? h
                        : tag == 279 ? w * h
                                     : value;
      bool wide = tag == 256 || tag == 257 || tag == 273 || tag == 278 || tag == 279;
      put16(t, wide ? 4 : 3);
      put32(t, 1);
      put32(t, v);
    }
    link = t.size();
    put32(t, 0);
  }
  return t;
}

// A JPEG of the picture with an EXIF block that gives orientation tag 0112h.
std::string WithOrientation(const std::string& jpeg, int orientation) {
  std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +  // one entry
                     std::string("\x12\x01\x03\0\x01\0\0\0", 8) + char(orientation) +
                     std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);      // no next IFD
  std::string body = std::string("Exif\0\0", 6) + tiff;
  std::size_t length = body.size() + 2;
  std::string app1 = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// Whether this engine writes JPEG at the quality asked: the same picture saved by the engine
// itself at 10 and at 95 differ in size.
bool EngineHonoursJpegQuality() {
  ScratchDir dir;
  if (!Encode(Field(120, 90), dir / "field.png")) return false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  std::size_t sizes[2] = {};
  {
    Gdiplus::Bitmap picture(Wide(dir / "field.png").c_str());
    const CLSID jpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const GUID quality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
    ULONG values[2] = {10, 95};
    for (int i = 0; i < 2; ++i) {
      Gdiplus::EncoderParameters parameters{
          1, {{quality, 1, Gdiplus::EncoderParameterValueTypeLong, &values[i]}}};
      std::string name = dir / ("q" + std::to_string(i) + ".jpg");
      picture.Save(Wide(name).c_str(), &jpeg, &parameters);
      sizes[i] = ReadFile(name).size();
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return sizes[0] != sizes[1];
}

std::string Lines(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += a + " ";
  return line;
}

// The largest picture's side: 16000 in a 32-bit process, 23000 in a 64-bit one.
const std::string Side = sizeof(void*) == 8 ? "23000" : "16000";
const std::string PastSide = sizeof(void*) == 8 ? "23001" : "16001";

std::string TooLarge(const std::string& size) {
  return "The picture would be too large: " + size + " pixels (at most " +
         (sizeof(void*) == 8 ? "529,000,000" : "256,000,000") + " pixels and 16,777,216 a side)";
}

TEST(ToolOptions, EveryCommandRefusesUnknownOptionsAndBadValues) {
  ScratchDir dir;
  const std::string f = FixturePath("letter_f.png");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } rows[] = {
      {{"convert", "-x", f, dir / "a.png"}, "unknown option -x"},
      {{"gray", "--bogus", f, dir / "a.png"}, "unknown option --bogus"},
      {{"capture", "desktop", dir / "d.bmp", "--bogus"}, "unknown option --bogus"},
      {{"resource", "list", "--all"}, "unknown option --all"},
      {{"clip", "copy", "-z", f}, "unknown option -z"},
      {{"info", "--json5", f}, "unknown option --json5"},
      {{"windows", "--all"}, "unknown option --all"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"convert", "--gray=yes", f, dir / "a.png"}, "--gray takes no value"},
      {{"convert", "--quality", "0", f, dir / "a.jpg"}, "--quality takes a number from 1 to 100"},
      {{"convert", "--quality=high", f, dir / "a.jpg"}, "--quality takes a number"},
      {{"convert", "--resize", "x", f, dir / "a.png"}, "--resize takes WIDTHxHEIGHT"},
      {{"convert", "--resize=0x5", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "5x5!!", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "-5x5", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "-5x", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "x!", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "0%", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "50x0%", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "50x%", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "50%%", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "50%>", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "5x5x5", f, dir / "a.png"}, "--resize takes"},
      {{"convert", "--resize", "+5x5", f, dir / "a.png"}, "--resize takes"},
      // Boxes past the largest picture, exact or to fit into.
      {{"convert", "--resize", "32768x32768!", f, dir / "a.png"}, TooLarge("32768 x 32768")},
      {{"convert", "--resize", "65535x16385!", f, dir / "a.png"}, TooLarge("65535 x 16385")},
      {{"convert", "--resize", "46341x46341!", f, dir / "a.png"}, TooLarge("46341 x 46341")},
      {{"convert", "--resize", "32768x32769!", f, dir / "a.png"}, TooLarge("32768 x 32769")},
      {{"convert", "--resize", "65536x65536!", f, dir / "a.png"}, TooLarge("65536 x 65536")},
      {{"convert", "--resize", PastSide + "x" + Side + "!", f, dir / "a.png"},
       TooLarge(PastSide + " x " + Side)},
      {{"convert", "--resize", "16777217x1!", f, dir / "a.png"}, TooLarge("16777217 x 1")},
      {{"convert", "--resize", "16777217x", f, dir / "a.png"}, TooLarge("16777217 x 1")},
      {{"convert", "--resize", "4294967295x", f, dir / "a.png"}, TooLarge("4294967295 x 1")},
      {{"convert", "--resize", "x16777217>", f, dir / "a.png"}, TooLarge("1 x 16777217")},
      {{"gray", "--resize=65535x16385", f, dir / "a.png"}, TooLarge("65535 x 16385")},
      {{"convert", "--to", "png", "-j", "0", dir.path()}, "--jobs takes a number from 1 to 64"},
      {{"convert", "--out", dir.path(), f, dir / "a.png"}, "--out needs --to"},
      {{"convert", dir / "*.png", dir / "a.png"}, "a pattern needs --to"},
      {{"convert", "--quality"}, "--quality needs a value"},
      {{"gray", "--auto-orient", "--no-auto-orient", f, dir / "a.png"},
       "--auto-orient and --no-auto-orient contradict each other"},
      {{"capture", "desktop", dir / "screen.xyz"}, "no format the library writes"},
  };
  for (const auto& row : rows) {
    Outcome r = RunTool(row.args);
    EXPECT_EQ(r.exitCode, BadArguments) << Lines(row.args) << r.err;
    EXPECT_TRUE(Contains(r.err, row.says)) << Lines(row.args) << "\n" << r.err;
  }
  EXPECT_EQ(testing_support::ListFiles(dir.path(), "*").size(), 2u);  // "." and ".." only
}

TEST(ToolOptions, HelpShowsEveryOptionWithExamplesAndTheVersion) {
  for (const char* command : {"convert", "gray", "capture", "resource", "clip", "info", "windows"}) {
    for (const char* help : {"-h", "--help"}) {
      Outcome r = RunTool({command, help});
      EXPECT_EQ(r.exitCode, Success) << command;
      EXPECT_TRUE(Contains(r.out, "Examples (bash):\n  orvix ")) << command << r.out;
      EXPECT_TRUE(Contains(r.out, "Examples (cmd.exe):\n  orvix.exe ")) << command << r.out;
      for (const char* common : {"--quiet", "--help", "--version"})
        EXPECT_TRUE(Contains(r.out, common)) << command;
    }
  }
  Outcome convert = RunTool({"convert", "--help"});
  for (const char* option : {"--to FORMAT", "--out DIR", "--gray", "--quality N", "--resize WxH",
                             "--auto-orient", "--no-auto-orient", "-r, --recursive",
                             "-n, --no-clobber", "--overwrite", "-j, --jobs N"})
    EXPECT_TRUE(Contains(convert.out, option)) << option;
  EXPECT_TRUE(Contains(RunTool({"info", "--help"}).out, "--json"));
  EXPECT_TRUE(Contains(RunTool({"help", "capture"}).out, "usage: orvix capture"));
  Outcome version = RunTool({"--version"});
  EXPECT_EQ(version.exitCode, Success);
  EXPECT_TRUE(Contains(version.out, "orvix 1.")) << version.out;
}

TEST(ToolOptions, TwoSourcesOfOneDestinationNeverReplaceEachOther) {
  ScratchDir in, out;
  ASSERT_TRUE(Encode(LetterF(), in / "x.bmp"));  // 7 x 9, taken first (sorted)
  ASSERT_TRUE(Encode(Field(5, 3), in / "X.png"));  // the same destination on Windows

  Outcome r = RunTool({"convert", "--to", "jpg", "--out", out.path(), in.path()});
  EXPECT_EQ(r.exitCode, WriteFailed) << r.err;
  EXPECT_TRUE(Contains(r.err, "X.jpg: already written from " + in / "x.bmp")) << r.err;
  EXPECT_TRUE(Contains(r.out, "converted 1 of 2, 1 failed")) << r.out;
  EXPECT_EQ(Decode(out / "x.jpg").width, 7);

  Outcome again = RunTool({"convert", "--to", "jpg", "--overwrite", "--out", out.path(), in.path()});
  EXPECT_EQ(again.exitCode, Success) << again.err;
  EXPECT_TRUE(Contains(again.out, "converted 2 of 2")) << again.out;
  EXPECT_EQ(Decode(out / "x.jpg").width, 5);  // the later source

  // A source of the batch is never a destination, not even with --overwrite.
  std::string before = ReadFile(in / "X.png");
  Outcome inPlace = RunTool({"convert", "--to", "png", "--overwrite", in.path(), "--out", in.path()});
  EXPECT_EQ(inPlace.exitCode, WriteFailed);
  EXPECT_TRUE(Contains(inPlace.err, "would replace " + in / "X.png" + ", a source of this batch"))
      << inPlace.err;
  EXPECT_TRUE(Contains(inPlace.err, "X.png: is the source itself")) << inPlace.err;
  EXPECT_EQ(ReadFile(in / "X.png"), before);
}

TEST(ToolOptions, SeveralWorkersGiveWhatOneGives) {
  ScratchDir in;
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Encode(Field(20 + i, 11), in / ("p" + std::to_string(i) + ".png")));
  ASSERT_TRUE(WriteFile(in / "p3b.jpg", "\xFF\xD8\xFF broken"));
  ASSERT_TRUE(Encode(LetterF(), in / "p5.bmp"));  // p5.png's destination too, and first
  const struct {
    const char* label;
    std::vector<std::string> options;
    int exitCode;  // the worst
    std::string summary;
    int p5;  // the width of p5.tif
  } rows[] = {
      {"the first source of p5.tif keeps it", {}, WriteFailed, "converted 7 of 9, 2 failed", 7},
      {"--overwrite: the later replaces it", {"--overwrite"}, Unreadable,
       "converted 8 of 9, 1 failed", 25},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<Outcome> runs;
    std::vector<std::vector<int>> widths;
    for (const char* jobs : {"1", "2", "3", "4"}) {
      ScratchDir out;
      std::vector<std::string> args = {"convert", "--to", "tif", "-j", jobs, "--out", out.path()};
      args.insert(args.end(), row.options.begin(), row.options.end());
      args.push_back(in.path());
      runs.push_back(RunTool(args));
      std::vector<int> w;
      for (int i = 0; i < 7; ++i) w.push_back(Decode(out / ("p" + std::to_string(i) + ".tif")).width);
      widths.push_back(w);
      // The output names the folder of this run: the same text once it is taken out.
      for (std::string* text : {&runs.back().out, &runs.back().err})
        for (std::size_t at; (at = text->find(out.path())) != std::string::npos;)
          text->replace(at, out.path().size(), "OUT\\");
    }
    EXPECT_EQ(runs[0].exitCode, row.exitCode) << runs[0].err;
    EXPECT_TRUE(Contains(runs[0].err, "p3b.jpg: not a picture")) << runs[0].err;
    EXPECT_TRUE(Contains(runs[0].out, row.summary)) << runs[0].out;
    EXPECT_EQ(widths[0], (std::vector<int>{20, 21, 22, 23, 24, row.p5, 26}));
    for (std::size_t k = 1; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].exitCode, runs[0].exitCode);
      EXPECT_EQ(runs[k].out, runs[0].out);
      EXPECT_EQ(runs[k].err, runs[0].err);
      EXPECT_EQ(widths[k], widths[0]);
    }
  }
}

TEST(ToolOptions, OutIsMadeRecursionMirrorsFoldersPatternsAreExpandedAndNoClobberKeeps) {
  ScratchDir in, out;
  ASSERT_TRUE(CreateDirectoryA((in / "sub").c_str(), nullptr));
  ASSERT_TRUE(Encode(LetterF(), in / "a.png"));
  ASSERT_TRUE(Encode(Field(4, 4), in / "sub\\a.png"));  // same stem, another folder
  ASSERT_TRUE(Encode(Field(6, 2), in / "b.bmp"));

  const std::string made = out / "new\\deeper";
  Outcome r = RunTool({"convert", "-r", "--to", "png", "--out", made, in.path()});
  EXPECT_EQ(r.exitCode, Success) << r.err;
  EXPECT_EQ(Decode(made + "\\a.png").width, 7);
  EXPECT_EQ(Decode(made + "\\sub\\a.png").width, 4);
  EXPECT_EQ(Decode(made + "\\b.png").width, 6);
  // Without -r the folder's folders are left alone.
  Outcome flat = RunTool({"convert", "--to", "gif", "--out", out.path(), in.path()});
  EXPECT_TRUE(Contains(flat.out, "converted 2 of 2")) << flat.out;

  // The tool expands the pattern itself (cmd.exe does not).
  Outcome pattern = RunTool({"convert", "--to", "jpg", "--out", out.path(), in / "*.png"});
  EXPECT_EQ(pattern.exitCode, Success) << pattern.err;
  EXPECT_TRUE(Contains(pattern.out, "[1/1] " + in / "a.png")) << pattern.out;
  EXPECT_TRUE(FileExists(out / "a.jpg"));
  Outcome none = RunTool({"convert", "--to", "jpg", "--out", out.path(), in / "*.tif"});
  EXPECT_EQ(none.exitCode, Unreadable);
  EXPECT_TRUE(Contains(none.err, "*.tif: no file matches")) << none.err;

  // -n keeps what is there, in a batch and for one picture.
  ASSERT_TRUE(WriteFile(out / "b.jpg", "earlier"));
  Outcome kept = RunTool({"convert", "-n", "--to", "jpg", "--out", out.path(), in.path()});
  EXPECT_EQ(kept.exitCode, Success) << kept.err;
  EXPECT_TRUE(Contains(kept.out, "converted 0 of 2, 2 kept")) << kept.out;
  EXPECT_EQ(ReadFile(out / "b.jpg"), "earlier");
  Outcome one = RunTool({"gray", "--no-clobber", in / "a.png", out / "b.jpg"});
  EXPECT_EQ(one.exitCode, Success);
  EXPECT_EQ(ReadFile(out / "b.jpg"), "earlier");
}

TEST(ToolOptions, AnOutFolderInsideItsSourceIsNoSource) {
  ScratchDir in;
  ASSERT_TRUE(CreateDirectoryA((in / "sub").c_str(), nullptr));
  ASSERT_TRUE(Encode(LetterF(), in / "a.png"));
  ASSERT_TRUE(Encode(Field(4, 4), in / "sub\\b.png"));
  // Run again, the last run's output is there to be taken: it is not, by any spelling of it.
  for (const std::string& out : {in / "out", in / "sub\\..\\OUT\\"}) {
    for (int run = 0; run < 2; ++run) {
      Outcome r = RunTool({"convert", "-r", "--to", "png", "--out", out, in.path()});
      EXPECT_EQ(r.exitCode, Success) << out << "\n" << r.err;
      EXPECT_TRUE(Contains(r.out, "converted 2 of 2")) << out << "\n" << r.out;
    }
  }
  EXPECT_EQ(Decode(in / "out\\sub\\b.png").width, 4);
  EXPECT_FALSE(ExistsW(in / "out\\out"));
}

TEST(ToolOptions, QuietSaysNothingButErrors) {
  ScratchDir in, out;
  ASSERT_TRUE(Encode(LetterF(), in / "a.png"));
  ASSERT_TRUE(WriteFile(in / "b.png", "no picture"));
  Outcome r = RunTool({"convert", "-q", "--to", "bmp", "--out", out.path(), in.path()});
  EXPECT_EQ(r.exitCode, Unreadable);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, "b.png: not a picture the engine reads")) << r.err;
  EXPECT_EQ(Decode(out / "a.bmp").width, 7);
}

// The geometries of the common command-line image tools give the sizes they give: measured
// once with ImageMagick 6.9.11 (/usr/bin/convert -size SxS xc:red -resize G -format %wx%h info:)
// and kept here, so that the expectation does not move with the version installed. Two kinds of
// cells differ from it: "" where it refuses the result as too large for its own cache (the
// tool would make it, only slowly), and a side it rounds to 0 and refuses, which is 1 here
// (33% of 1 x 5000, 50x25% of 5000 x 1 and of 1 x 1).
TEST(ToolOptions, ResizeGeometriesGiveTheCommonSizes) {
  const std::pair<int, int> sources[] = {{333, 777}, {640, 480}, {7, 3},   {3, 7},
                                         {1, 1},     {1, 5000},  {5000, 1}};
  const struct {
    const char* geometry;
    const char* sizes[std::size(sources)];
  } rows[] = {
      {"100x", {"100x233", "100x75", "100x43", "100x233", "100x100", "", "100x1"}},
      {"x100", {"43x100", "133x100", "233x100", "43x100", "100x100", "1x100", ""}},
      {"100", {"100x233", "100x75", "100x43", "100x233", "100x100", "", "100x1"}},
      {"50%", {"167x389", "320x240", "4x2", "2x4", "1x1", "1x2500", "2500x1"}},
      {"33%", {"110x256", "211x158", "2x1", "1x2", "1x1", "1x1650", "1650x1"}},
      {"150%", {"500x1166", "960x720", "11x5", "5x11", "2x2", "2x7500", "7500x2"}},
      {"50x25%", {"167x194", "320x120", "4x1", "2x2", "1x1", "1x1250", "2500x1"}},
      {"200x200>", {"86x200", "200x150", "7x3", "3x7", "1x1", "1x200", "200x1"}},
      {"200x200<", {"333x777", "640x480", "200x86", "86x200", "200x200", "1x5000", "5000x1"}},
      {"1000x1000>", {"333x777", "640x480", "7x3", "3x7", "1x1", "1x1000", "1000x1"}},
      {"1000x1000<",
       {"429x1000", "1000x750", "1000x429", "429x1000", "1000x1000", "1x5000", "5000x1"}},
      {"100x!", {"100x777", "100x480", "100x3", "100x7", "100x1", "100x5000", "100x1"}},
      {"x100!", {"333x100", "640x100", "7x100", "3x100", "1x100", "1x100", "5000x100"}},
      {"100x200", {"86x200", "100x75", "100x43", "86x200", "100x100", "1x200", "100x1"}},
      {"100X200!", {"100x200", "100x200", "100x200", "100x200", "100x200", "100x200", "100x200"}},
      {"100x>", {"100x233", "100x75", "7x3", "3x7", "1x1", "1x5000", "100x1"}},
      {"x100<", {"333x777", "640x480", "233x100", "43x100", "100x100", "1x5000", ""}},
  };
  ScratchDir in;
  auto name = [](std::pair<int, int> s) {
    return std::to_string(s.first) + "x" + std::to_string(s.second);
  };
  for (auto s : sources) ASSERT_TRUE(Encode(Field(s.first, s.second), in / (name(s) + ".png")));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.geometry);
    ScratchDir some, out;  // only the sources this geometry is compared on
    for (std::size_t i = 0; i < std::size(sources); ++i) {
      if (!*row.sizes[i]) continue;
      ASSERT_TRUE(CopyFileW(Wide(in / (name(sources[i]) + ".png")).c_str(),
                            Wide(some / (name(sources[i]) + ".png")).c_str(), TRUE));
    }
    Outcome r = RunTool({"convert", "-q", "--resize", row.geometry, "--to", "png", "--out",
                         out.path(), some.path()});
    ASSERT_EQ(r.exitCode, Success) << r.err;
    for (std::size_t i = 0; i < std::size(sources); ++i) {
      if (!*row.sizes[i]) continue;
      Pixels p = Decode(out / (name(sources[i]) + ".png"));
      EXPECT_EQ(std::to_string(p.width) + "x" + std::to_string(p.height), row.sizes[i])
          << "from " << name(sources[i]);
    }
  }
  // A size made from the picture's is bounded when that picture is converted; past the range
  // of a number it is the largest, not wrapped round to a small one.
  for (const auto& [geometry, size] : {std::pair{"1000000%", "70000 x 90000"},
                                       {"99999999999%", "150323855 x 193273528"},
                                       {"3000000x<", "3000000 x 3857143"}}) {
    Outcome r = RunTool({"convert", "--resize", geometry, FixturePath("letter_f.png"),
                         in / "big.png"});
    EXPECT_EQ(r.exitCode, WriteFailed) << geometry;
    EXPECT_TRUE(Contains(r.err, TooLarge(size))) << r.err;
    EXPECT_FALSE(FileExists(in / "big.png"));
  }
}

TEST(ToolOptions, QualityResizeAndAutoOrient) {
  ScratchDir dir;
  ASSERT_TRUE(Encode(Field(120, 90), dir / "field.png"));
  for (const char* q : {"10", "95"})
    ASSERT_EQ(RunTool({"convert", "--quality=" + std::string(q), dir / "field.png",
                       dir / ("q" + std::string(q) + ".jpg")}).exitCode, Success);
  long low = static_cast<long>(ReadFile(dir / "q10.jpg").size());
  long high = static_cast<long>(ReadFile(dir / "q95.jpg").size());
  if (EngineHonoursJpegQuality())
    EXPECT_LT(low * 2, high) << low << " " << high;
  else
    std::printf("SKIPPED in part: this engine writes every JPEG at one quality (%ld and %ld "
                "bytes); the sizes are not compared\n", low, high);

  const struct {
    std::string box;
    int width, height;
  } sizes[] = {{"14x14", 11, 14}, {"14x14!", 14, 14}, {"700x3", 2, 3}, {"3x1", 1, 1}};
  for (const auto& row : sizes) {
    ASSERT_EQ(RunTool({"convert", "--resize", row.box, FixturePath("letter_f.png"), dir / "r.png"})
                  .exitCode,
              Success)
        << row.box;
    Pixels p = Decode(dir / "r.png");
    EXPECT_EQ(p.width, row.width) << row.box;
    EXPECT_EQ(p.height, row.height) << row.box;
  }
  // Enlarged, the letter keeps its colours where they are: blue corner, red stroke.
  ASSERT_EQ(RunTool({"convert", "--resize", "70x90!", FixturePath("letter_f.png"), dir / "big.png"})
                .exitCode, Success);
  Pixels big = Decode(dir / "big.png");
  auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
  auto blue = [](uint32_t c) { return int(c & 0xFF); };
  EXPECT_GT(blue(big.at(4, 4)), red(big.at(4, 4)) + 150) << std::hex << big.at(4, 4);
  EXPECT_GT(red(big.at(15, 15)), blue(big.at(15, 15)) + 100) << std::hex << big.at(15, 15);

  // Orientation 6: stored turned left, shown turned right by 90 degrees. A JPEG carries it in
  // its EXIF block, a TIFF in its own tags. No encoder of the engine writes the tag, so a copy
  // is turned upright unless told otherwise, resized or not, and keeps no tag that would turn
  // it again.
  ASSERT_TRUE(Encode(LetterF(), dir / "plain.jpg"));
  ASSERT_TRUE(WriteFile(dir / "turned.jpg", WithOrientation(ReadFile(dir / "plain.jpg"), 6)));
  ASSERT_TRUE(WriteFile(dir / "turned.tif", MultiPageTiff({{5, 3}}, 6)));
  for (const char* name : {"turned.jpg", "turned.tif"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Contains(RunTool({"info", "--json", dir / name}).out, "\"orientation\": 6"));
    Pixels before = Decode(dir / name);
    for (const char* option : {"--quality=90", "--auto-orient"}) {
      Outcome upright = RunTool({"convert", option, dir / name, dir / "upright.png"});
      ASSERT_EQ(upright.exitCode, Success) << upright.err;
      Pixels after = Decode(dir / "upright.png");
      ASSERT_EQ(after.width, before.height) << option;
      ASSERT_EQ(after.height, before.width) << option;
      for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
          ASSERT_EQ(after.at(x, y), before.at(y, before.height - 1 - x)) << x << "," << y;
      EXPECT_TRUE(Contains(RunTool({"info", "--json", dir / "upright.png"}).out,
                           "\"orientation\": 0"));
    }
    // Resized, the box holds the upright picture, turned from the stored one.
    ASSERT_EQ(RunTool({"convert", "--resize", "100x100", dir / name, dir / "small.jpg"}).exitCode,
              Success);
    Pixels small = Decode(dir / "small.jpg");
    EXPECT_EQ(std::max(small.width, small.height), 100);
    EXPECT_NE(before.width > before.height, small.width > small.height);
    // Told not to, the picture stays as stored.
    ASSERT_EQ(RunTool({"convert", "--no-auto-orient", dir / name, dir / "stored.png"}).exitCode,
              Success);
    Pixels stored = Decode(dir / "stored.png");
    EXPECT_EQ(stored.width, before.width);
    EXPECT_EQ(stored.argb, before.argb);
  }
}

// The largest difference of one channel between two pictures of the same size.
int LargestDifference(const Pixels& a, const Pixels& b) {
  int largest = 0;
  for (size_t i = 0; i < a.argb.size(); ++i)
    for (int shift : {0, 8, 16})
      largest = std::max(largest, std::abs(int(a.argb[i] >> shift & 0xFF) -
                                           int(b.argb[i] >> shift & 0xFF)));
  return largest;
}

// Each EXIF orientation of a JPEG comes out as ImageMagick's -auto-orient shows it, pixel by
// pixel (both decode the same JPEG, so colours differ by the decoders' rounding at most; a
// wrong turn or flip of the letter differs by a whole channel), and info gives it. Turned
// upright is the default.
TEST(ToolOptions, EveryOrientationUprightAsImageMagickShowsIt) {
  ScratchDir dir;
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "orientation_" + std::to_string(n);
    SCOPED_TRACE(name);
    Outcome info = RunTool({"info", "--json", FixturePath(name + ".jpg")});
    EXPECT_TRUE(Contains(info.out, "\"orientation\": " + std::to_string(n) + "}")) << info.out;
    Outcome r = RunTool({"convert", FixturePath(name + ".jpg"), dir / "up.png"});
    ASSERT_EQ(r.exitCode, Success) << r.err;
    Pixels got = Decode(dir / "up.png"), want = Decode(FixturePath(name + "_upright.bmp"));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_LE(LargestDifference(got, want), 8);
  }
}

TEST(ToolOptions, InfoAsJsonAndThePagesOfATiff) {
  ScratchDir dir;
  ASSERT_TRUE(WriteFile(dir / "pages.tif", MultiPageTiff({{3, 2}, {5, 4}, {2, 2}})));
  ASSERT_TRUE(WriteFile(dir / "bad.png", "no picture"));
  Outcome text = RunTool({"info", dir / "pages.tif", FixturePath("letter_f.png")});
  EXPECT_EQ(text.exitCode, Success) << text.err;
  EXPECT_TRUE(Contains(text.out, "pages.tif: TIFF, 3 x 2, 8bppIndexed")) << text.out;
  EXPECT_TRUE(Contains(text.out, ", 3 pages\n")) << text.out;
  EXPECT_TRUE(Contains(text.out, "letter_f.png: PNG, 7 x 9, 24bppRGB, 96 x 96 dpi\n")) << text.out;

  Outcome json = RunTool({"info", "--json", FixturePath("letter_f.png"), dir / "bad.png",
                          dir / "pages.tif"});
  EXPECT_EQ(json.exitCode, Unreadable);
  EXPECT_TRUE(Contains(json.err, "bad.png: not a picture the engine reads")) << json.err;
  std::string name = FixturePath("letter_f.png");
  std::string escaped;
  for (char c : name) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(json.out.substr(0, 2), "[\n");
  EXPECT_TRUE(Contains(json.out, "{\"name\": \"" + escaped + "\", \"format\": \"PNG\", \"width\": 7, "
                                 "\"height\": 9, \"pixel_format\": \"24bppRGB\", \"resolution\": "
                                 "[96, 96], \"frames\": 1, \"orientation\": 0},\n"))
      << json.out;
  EXPECT_TRUE(Contains(json.out, "\"format\": \"TIFF\", \"width\": 3, \"height\": 2")) << json.out;
  EXPECT_TRUE(Contains(json.out, "\"frames\": 3, \"orientation\": 0}\n]\n")) << json.out;

  // A conversion keeps the first page, and says so.
  Outcome first = RunTool({"convert", dir / "pages.tif", dir / "first.png"});
  EXPECT_EQ(first.exitCode, Success);
  EXPECT_TRUE(Contains(first.err, "pages.tif: only the first of its 3 pages was converted"))
      << first.err;
  EXPECT_EQ(Decode(dir / "first.png").width, 3);
}

TEST(ToolOptions, NamesOutsideTheAnsiCodePage) {
  ScratchDir dir;
  const std::string photo = "\xE7\x85\xA7\xE7\x89\x87";  // two CJK characters in UTF-8
  ASSERT_TRUE(CreateDirectoryW(Wide(dir / "in").c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(Wide(FixturePath("letter_f.png")).c_str(),
                        Wide(dir / ("in\\" + photo + ".png")).c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Wide(FixturePath("letter_f.png")).c_str(),
                        Wide(dir / "in\\caf\xC3\xA9.png").c_str(), FALSE));

  Outcome one = RunTool({"convert", dir / ("in\\" + photo + ".png"), dir / (photo + ".jpg")});
  EXPECT_EQ(one.exitCode, Success) << one.err;
  EXPECT_TRUE(ExistsW(dir / (photo + ".jpg")));
  Outcome batch = RunTool({"convert", "--to", "bmp", "--out", dir / "out", dir / "in"});
  EXPECT_EQ(batch.exitCode, Success) << batch.err;
  EXPECT_TRUE(Contains(batch.out, photo + ".png -> ")) << batch.out;
  EXPECT_TRUE(ExistsW(dir / ("out\\" + photo + ".bmp")));
  EXPECT_TRUE(ExistsW(dir / "out\\caf\xC3\xA9.bmp"));
  Outcome info = RunTool({"info", dir / "in\\*.png"});
  EXPECT_TRUE(Contains(info.out, photo + ".png: PNG, 7 x 9")) << info.out;

  // The same program without its manifest takes this system's own code page: a name it cannot
  // carry is refused, and nothing is written under a mangled name.
  const std::string plain = testing_support::ExeDir() + "orvix_without_manifest.exe";
  Outcome refused = tool_test::RunProgram(plain, {"convert", dir / ("in\\" + photo + ".png"),
                                                  dir / "refused.jpg"});
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "this system's own code page is UTF-8";
  EXPECT_EQ(refused.exitCode, Unreadable) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "cannot carry")) << refused.err;
  EXPECT_FALSE(FileExists(dir / "refused.jpg"));
  EXPECT_EQ(testing_support::ListFiles(dir.path(), "?*.jpg").size(), 1u);  // the first one only
}

// A name is written exactly as given, or refused with a message before any work: under UTF-8 a
// name of far fewer than 255 characters takes more than 255 bytes, and a full path of 260
// characters or more, which Windows refuses, is refused as a source (2) or a destination (3).
TEST(ToolOptions, LongNamesAreWrittenWholeOrRefused) {
  ScratchDir dir;
  auto repeat = [](const std::string& text, int n) {
    std::string out;
    while (n-- > 0) out += text;
    return out;
  };
  // 50 and 40 CJK characters: each part within the 255 bytes a Linux file system takes, the
  // whole name 280 bytes.
  const std::string folder = dir / repeat("\xE7\x85\xA7", 50);
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string name = folder + "\\" + repeat("\xE7\x89\x87", 40);
  const std::string past = dir.path() + std::string(260 - dir.path().size() - 4, 'n') + ".png";
  const std::string f = FixturePath("letter_f.png");
  const std::string tooLong = ": the name is too long (its full path has 260 characters";
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string says;  // for a refusal: the name and why
  } rows[] = {
      {{"capture", "desktop", name + ".bmp"}, Success, ""},
      {{"capture", "desktop", name + ".png"}, Success, ""},
      {{"convert", f, name + ".jpg"}, Success, ""},
      {{"convert", f, past}, WriteFailed, past + tooLong},
      {{"gray", past, dir / "g.png"}, Unreadable, past + tooLong},
      {{"capture", "desktop", past}, WriteFailed, past + tooLong},
      {{"resource", "save", "LOGO", past, testing_support::ExeDir() + "tool_pictures.dll"},
       WriteFailed, past + tooLong},
      {{"clip", "copy", past}, Unreadable, past + tooLong},
      {{"info", past}, Unreadable, past + tooLong},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    Outcome r = RunTool(row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
    if (row.exitCode == Success) {
      EXPECT_TRUE(ExistsW(row.args.back())) << r.err;
    } else {
      EXPECT_TRUE(Contains(r.err, row.says)) << r.err;
    }
  }
  // Nothing else, under any other name: the folder and the three pictures in it.
  EXPECT_EQ(testing_support::ListFiles(dir.path(), "*").size(), 3u);
  WIN32_FIND_DATAW found;
  auto search = orvix::OwnedSearch(FindFirstFileW(Wide(folder + "\\*").c_str(), &found));
  int entries = 0;
  if (search) {
    do ++entries;
    while (FindNextFileW(search.get(), &found));
  }
  EXPECT_EQ(entries, 2 + 3);
}

// The commands that need a temporary name refuse a temporary folder that leaves it no room
// (GetTempFileName takes at most 246 characters), and leave nothing there or at the destination.
TEST(ToolOptions, ATemporaryFolderTooLongIsRefused) {
  ScratchDir dir;
  const std::string folder = dir.path() + std::string(252 - dir.path().size(), 't');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string says = "The temporary folder's name is too long for Windows: " + folder;
  const struct {
    std::vector<std::string> args;
    std::string destination;
  } rows[] = {
      {{"clip", "copy", FixturePath("letter_f.png")}, ""},
      {{"capture", "desktop", dir / "screen.png"}, dir / "screen.png"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0]);
    // Twice: the first reservation there must not make the second one differ.
    for (int run = 0; run < 2; ++run) {
      Outcome r = RunTool(row.args, {"TMP=" + folder, "TEMP=" + folder});
      EXPECT_EQ(r.exitCode, WriteFailed) << r.err;
      EXPECT_TRUE(Contains(r.err, says)) << r.err;
    }
    EXPECT_TRUE(row.destination.empty() || !FileExists(row.destination));
    EXPECT_EQ(testing_support::ListFiles(folder + "\\", "*").size(), 2u);  // "." and ".."
  }
}

TEST(ToolOptions, CapturesInTheDestinationsFormat) {
  ScratchDir dir;
  Outcome png = RunTool({"capture", "desktop", dir / "screen.png"});
  ASSERT_EQ(png.exitCode, Success) << png.err;
  EXPECT_EQ(ReadFile(dir / "screen.png").substr(0, 4), "\x89PNG");
  Pixels p = Decode(dir / "screen.png");
  EXPECT_EQ(p.width, GetSystemMetrics(SM_CXSCREEN));
  Outcome jpg = RunTool({"capture", "desktop", dir / "screen.jpeg"});
  ASSERT_EQ(jpg.exitCode, Success) << jpg.err;
  EXPECT_EQ(ReadFile(dir / "screen.jpeg").substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(ReadFile(dir / "screen.bmp").size(), 0u);  // nothing beside them
  EXPECT_EQ(testing_support::ListFiles(dir.path(), "*").size(), 4u);
}

TEST(ToolOptions, ListsResourcesAndWindows) {
  const std::string library = testing_support::ExeDir() + "tool_pictures.dll";
  Outcome list = RunTool({"resource", "list", library});
  EXPECT_EQ(list.exitCode, Success) << list.err;
  EXPECT_TRUE(Contains(list.out, "LOGO\n")) << list.out;
  EXPECT_TRUE(Contains(list.out, "#9\n")) << list.out;
  Outcome missing = RunTool({"resource", "list", testing_support::ExeDir() + "none.dll"});
  EXPECT_EQ(missing.exitCode, Unreadable);
  EXPECT_TRUE(Contains(missing.err, "no such file")) << missing.err;

  host::Window* w = host::OpenWindow("orvix windows probe", 40, 50, 210, 130);
  host::Display();
  host::Pump();
  char handle[16];
  std::snprintf(handle, sizeof handle, "0x%08lx",
                static_cast<unsigned long>(host::PropNumber(w, 0, host::prop::Handle)));
  Outcome windows = RunTool({"windows"});
  host::CloseWindow(w);
  EXPECT_EQ(windows.exitCode, Success);
  EXPECT_TRUE(Contains(windows.out, std::string(handle) + "   210 x 130   orvix windows probe\n"))
      << handle << "\n" << windows.out;
}

}  // namespace

namespace {

// The text of the console's screen buffer, row by row, trailing blanks cut.
std::vector<std::string> ScreenRows(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::vector<std::string> rows;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return rows;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::string row(static_cast<std::size_t>(info.dwSize.X), ' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterA(screen, row.data(), static_cast<DWORD>(row.size()), {0, y}, &got);
    row.resize(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

TEST(ToolOptions, OnAConsoleTheProgressIsOneLineRewritten) {
  ScratchDir in, out;
  for (const char* name : {"a.png", "b.png", "c.png"}) ASSERT_TRUE(Encode(LetterF(), in / name));
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  std::wstring command = Wide("\"" + testing_support::ExeDir() + "orvix.exe\" convert -j 2 --to bmp --out " +
                              out.path() + " " + in.path());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::vector<std::string> rows = ScreenRows(screen);
  CloseHandle(screen);
  FreeConsole();
  EXPECT_EQ(code, 0u);
  // One progress line, showing the last file (cut to the row's width, as the names are long),
  // then the summary.
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  ASSERT_EQ(rows.size(), 3u) << all;  // the cursor stands on the empty row after the summary
  EXPECT_EQ(rows[0].substr(0, 9), "[3/3] ...") << all;
  EXPECT_TRUE(Contains(rows[0], "c.bmp")) << all;
  EXPECT_EQ(rows[1], "converted 3 of 3") << all;
  EXPECT_TRUE(FileExists(out / "c.bmp"));
}

}  // namespace
