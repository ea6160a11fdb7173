// The handle owners: every value is released exactly once, by the owner that holds it last.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "base/handles.h"
#include "support.h"

namespace {

std::vector<int> released;
void Record(int value) { released.push_back(value); }
using Owner = orvix::Unique<int, Record>;  // 0 is the empty value

TEST(Owners, MovesResetsAndReleasesFreeEachValueOnceByItsLastOwner) {
  struct Row {
    const char* label;
    void (*steps)();
    std::vector<int> released;  // in the order of the releases
  };
  const Row rows[] = {
      {"going out of scope", [] { Owner a(1); }, {1}},
      {"an empty owner frees nothing", [] { Owner a; }, {}},
      {"move construction hands the value over",
       [] {
         Owner a(1);
         Owner b(std::move(a));
         EXPECT_FALSE(a);
         EXPECT_EQ(b.get(), 1);
       },
       {1}},
      {"move assignment frees the target's value first",
       [] {
         Owner a(1), b(2);
         b = std::move(a);
         EXPECT_EQ(released, std::vector<int>{2});
       },
       {2, 1}},
      {"self move keeps the value",
       [] {
         Owner a(1);
         Owner& same = a;
         a = std::move(same);
         EXPECT_EQ(a.get(), 1);
       },
       {1}},
      {"reset frees the old value and holds the new",
       [] {
         Owner a(1);
         a.reset(2);
         EXPECT_EQ(released, std::vector<int>{1});
       },
       {1, 2}},
      {"release lets the value go unfreed",
       [] {
         Owner a(1);
         EXPECT_EQ(a.release(), 1);
         EXPECT_FALSE(a);
       },
       {}},
      {"put frees what is held and hands over an empty slot",
       [] {
         Owner a(1);
         int* slot = a.put();
         EXPECT_EQ(released, std::vector<int>{1});
         EXPECT_EQ(*slot, 0);
         *slot = 3;
       },
       {1, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    released.clear();
    row.steps();
    EXPECT_EQ(released, row.released);
  }
}

// A file's owner closes it: Windows refuses to delete a file that a handle without share-delete
// holds open. CreateFile's INVALID_HANDLE_VALUE becomes an empty owner, never a handle to close.
TEST(Owners, AnOwnedFileIsClosedWhenItsOwnerGoesAndAFailureIsEmpty) {
  testing_support::ScratchDir dir;
  std::string name = dir / "held.bin";
  {
    orvix::UniqueKernelHandle file = orvix::OwnedFile(
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    EXPECT_FALSE(DeleteFileA(name.c_str()));
  }
  EXPECT_TRUE(DeleteFileA(name.c_str()));
  EXPECT_FALSE(orvix::OwnedFile(CreateFileA((dir / "missing\\x").c_str(), GENERIC_READ,
                                            0, nullptr, OPEN_EXISTING, 0, nullptr)));
}

}  // namespace
