// The BLOB forms: the BLOB is staged in a reserved file for the file-name form of the same
// operation, reached through the object.
#include <cmath>

#include "load_fixture.h"

using namespace load_tests;
using namespace testing_support;

namespace {

std::string Bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return s;
}

// Blobs owned for the length of a test.
struct BlobOf {
  explicit BlobOf(const std::string& bytes) : blob(host::NewBlob(bytes)) {}
  ~BlobOf() { host::DisposeBlob(blob); }
  host::Blob* blob;
};

// File-name forms that record what they were given and what the staged file held then.
class Recorder : public ORVIX {
 public:
  struct Call {
    std::string form, name, staged;
    std::vector<LONG> arguments;
  };
  std::vector<Call> calls;
  bool forward = false;  // also run the library's own file-name form

  LONG LOADIMAGE(host::Window* w, host::Str name, SHORT control) override {
    Record("LOADIMAGE", name, {control});
    return forward ? ORVIX::LOADIMAGE(w, name, control) : 11;
  }
  LONG DISPLAYIMAGE(host::Window* w, host::Str name, SHORT control, LONG whole,
                    LONG colour) override {
    Record("DISPLAYIMAGE", name, {control, whole, colour});
    return forward ? ORVIX::DISPLAYIMAGE(w, name, control, whole, colour) : 22;
  }
  LONG DRAWIMAGE(host::Window* w, host::Str name, SHORT control, LONG whole, LONG unused,
                 LONG angle) override {
    Record("DRAWIMAGE", name, {control, whole, unused, angle});
    return forward ? ORVIX::DRAWIMAGE(w, name, control, whole, unused, angle) : 33;
  }
  using ORVIX::DISPLAYIMAGE;
  using ORVIX::DRAWIMAGE;
  using ORVIX::LOADIMAGE;

 private:
  void Record(const char* form, host::Str name, std::vector<LONG> arguments) {
    calls.push_back({form, std::string(name.view()), ReadFile(host::Clip(name)), arguments});
  }
};

// The file operations on staging files, as the host saw them.
struct StagingOps {
  std::vector<std::size_t> adds;
  std::vector<std::string> sends;
  StagingOps() { host::SetFileObserver(Observe, this); }
  ~StagingOps() { host::SetFileObserver(nullptr, nullptr); }
  static void Observe(const char* op, const char* file, std::size_t size, const char* text,
                      void* context) {
    auto* self = static_cast<StagingOps*>(context);
    if (std::string(file).find("\\_hv") == std::string::npos) return;
    if (std::string(op) == "ADD") self->adds.push_back(size);
    if (std::string(op) == "SEND") self->sends.push_back(text);
  }
};

class BlobLoad : public LoadTest {};

TEST_F(BlobLoad, TheBlobIsStagedByteForByteInRecordsOfAtMost32768Bytes) {
  Recorder* r = host::New<Recorder>();
  for (std::size_t size : {0u, 1u, 32767u, 32768u, 32769u, 100000u, 5u * 1024 * 1024 + 3}) {
    SCOPED_TRACE(size);
    std::string bytes = Bytes(size, static_cast<unsigned>(size));
    BlobOf b(bytes);
    r->calls.clear();
    std::vector<std::size_t> records;
    for (std::size_t left = size; left > 0; left -= records.back())
      records.push_back(std::min<std::size_t>(left, 32768));
    std::vector<std::string> option;
    if (size) option.push_back("FILEBUFFERS=" + std::to_string(std::lround(size / 512.0)));

    StagingOps ops;
    EXPECT_EQ(r->LOADIMAGE(window_, b.blob, Feq), 11);
    ASSERT_EQ(r->calls.size(), 1u);
    const Recorder::Call& call = r->calls[0];
    EXPECT_EQ(call.name.size(), 256u);
    std::string staged = host::Clip(call.name);
    EXPECT_EQ(staged.substr(0, scratch_.path().size() + 3), scratch_.path() + "_hv");
    EXPECT_EQ(staged.substr(staged.size() - 4), ".tmp");
    EXPECT_TRUE(call.staged == bytes);
    EXPECT_EQ(call.arguments, std::vector<LONG>{Feq});
    EXPECT_EQ(ops.adds, records);
    EXPECT_EQ(ops.sends, option);
    EXPECT_FALSE(FileExists(staged));
    EXPECT_TRUE(Leftovers().empty());
  }
  host::Dispose(r);
}

TEST_F(BlobLoad, EachFormHandsItsArgumentsAndResultThrough) {
  Recorder* r = host::New<Recorder>();
  std::string bytes = Bytes(40000, 7);
  BlobOf b(bytes);
  struct Row {
    const char* form;
    LONG result;
    std::vector<LONG> arguments;
  } rows[] = {
      {"LOADIMAGE", r->LOADIMAGE(window_, b.blob, Feq), {Feq}},
      {"DISPLAYIMAGE", r->DISPLAYIMAGE(window_, b.blob, Feq, 1, 0), {Feq, 1, 0}},
      {"DRAWIMAGE", r->DRAWIMAGE(window_, b.blob, 0, 1, 99, -45), {0, 1, 99, -45}},
  };
  ASSERT_EQ(r->calls.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].form);
    EXPECT_EQ(r->calls[i].form, rows[i].form);
    EXPECT_EQ(rows[i].result, (LONG)(11 * (i + 1)));
    EXPECT_EQ(r->calls[i].arguments, rows[i].arguments);
    EXPECT_TRUE(r->calls[i].staged == bytes);
    EXPECT_FALSE(FileExists(host::Clip(r->calls[i].name)));
  }
  EXPECT_NE(r->calls[0].name, r->calls[1].name);
  EXPECT_TRUE(Leftovers().empty());
  host::Dispose(r);
}

TEST_F(BlobLoad, ABlobHoldingAPngLoadsLikeTheFile) {
  ASSERT_EQ(orvix_->LOADIMAGE(report_, FixturePath("letter_f.png"), Feq), 1);
  BlobOf b(ReadFile(FixturePath("letter_f.png")));
  EXPECT_EQ(orvix_->LOADIMAGE(window_, b.blob, Feq), 1);
  EXPECT_EQ(host::ControlPicture(window_, Feq), host::ControlPicture(report_, Feq));
  EXPECT_TRUE(SamePicture(WindowPicture(), LetterF()));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BlobLoad, BlobsWithoutAPictureGiveTheCodeForAMissingFile) {
  ASSERT_EQ(orvix_->LOADIMAGE(window_, FixturePath("green_3x2.png"), Feq), 1);
  std::string before = host::ControlPicture(window_, Feq);
  for (const std::string& bytes : {std::string(), std::string("no picture here")}) {
    BlobOf b(bytes);
    EXPECT_EQ(orvix_->LOADIMAGE(window_, b.blob, Feq), 2);
    EXPECT_EQ(host::ControlPicture(window_, Feq), before);
    EXPECT_TRUE(Leftovers().empty());
  }
}

// A BLOB that could not be staged never reaches a file-name form as a file: each form gets a
// blank name and answers as it does for a missing file.
TEST_F(BlobLoad, WhenStagingFailsTheFileFormGetsABlankName) {
  SetEnvironmentVariableA("TMP", (scratch_ / "no such folder\\").c_str());
  Recorder* r = host::New<Recorder>();
  r->forward = true;
  BlobOf b(ReadFile(FixturePath("letter_f.png")));
  StagingOps ops;
  EXPECT_EQ(r->LOADIMAGE(window_, b.blob, Feq), 2);
  r->DISPLAYIMAGE(window_, b.blob, Feq, 0, 0);
  r->DRAWIMAGE(window_, b.blob, Feq, 0, 0, 0);
  ASSERT_EQ(r->calls.size(), 3u);
  for (const Recorder::Call& call : r->calls) {
    SCOPED_TRACE(call.form);
    EXPECT_EQ(call.name, std::string(256, ' '));
  }
  EXPECT_TRUE(ops.adds.empty());
  EXPECT_TRUE(host::ControlPicture(window_, Feq).empty());
  EXPECT_TRUE(Leftovers().empty());
  host::Dispose(r);
}

TEST_F(BlobLoad, AnUnboundEngineStillStagesAndRemovesTheBlob) {
  ORVIX unbound;
  BlobOf b(ReadFile(FixturePath("letter_f.png")));
  StagingOps ops;
  EXPECT_EQ(unbound.LOADIMAGE(window_, b.blob, Feq), 0);
  EXPECT_EQ(ops.adds.size(), 1u);
  EXPECT_TRUE(host::ControlPicture(window_, Feq).empty());
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
