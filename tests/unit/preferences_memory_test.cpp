// Memory running out at every allocation of a save and of a load in turn: no exception leaves
// the profile store, and the file holds either the old or the new contents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "profiles/preferences_file.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "shell/settings.h"
#include "tests/support/file_bytes.h"

namespace {

// Allocations to let through before failures begin; negative: none fails. Then
// failuresInARow allocations fail one after the other, and memory is back.
long allocationsBeforeFailure = -1;
long failuresInARow = 1;
long failuresLeft = 0;
bool allocationFailed = false;

void* Allocate(size_t size) {
  if (allocationsBeforeFailure == 0) {
    if (!allocationFailed) failuresLeft = failuresInARow;
    allocationFailed = true;
    if (--failuresLeft <= 0) allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

constexpr const char* kProfilesPath = "Data/Profiles.cfg";
// More allocations than one save or load makes; reaching it means the sweep never ended.
constexpr long kMostAllocations = 10000;

class PreferencesMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("lumora-memory");
    headless::Reset();
    InitSettings();
    InitCaptions();
  }
  void TearDown() override {
    ClosePreferences();
    scratch_.reset();
  }

  // Runs `operation` once for each allocation it makes, that allocation failing (and the
  // `inARow` - 1 after it); `check` looks at the outcome of each run. Returns the number of
  // runs with a failed allocation.
  template <class Operation, class Check>
  long FailEachAllocation(Operation operation, Check check, long inARow = 1) {
    failuresInARow = inARow;
    for (long n = 0; n < kMostAllocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails, " + std::to_string(inARow) +
                   " in a row");
      bool escaped = false;
      allocationFailed = false;
      allocationsBeforeFailure = n;
      try {
        operation();
      } catch (...) {
        escaped = true;
      }
      allocationsBeforeFailure = -1;
      EXPECT_FALSE(escaped) << "an exception left the profile store";
      check();
      if (!allocationFailed) return n;
    }
    ADD_FAILURE() << "the operation never ran without a failed allocation";
    return kMostAllocations;
  }

  std::optional<testfiles::ScratchFolder> scratch_;
};

TEST_F(PreferencesMemoryTest, SaveKeepsTheOldOrWritesTheNewFile) {
  const std::string before = "[Spiel 1]\nProfileName=Anna\n";
  const std::string after =
      "\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Anna\r\n[Spiel 2]\r\nProfileName = Bert\r\n";
  int saved = 0;
  WriteBytes(kProfilesPath, before);
  const long runs = FailEachAllocation(
      [] { SaveProfileName(u"Spiel 2", u"Bert"); },
      [&] {
        const std::string now = ReadBytes(kProfilesPath);
        EXPECT_TRUE(now == before || now == after) << now;
        EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
        saved += now == after;
        WriteBytes(kProfilesPath, before);
      });
  EXPECT_GT(runs, 5) << "the save allocates; each allocation was made to fail";
  EXPECT_GE(saved, 1) << "the run without a failure saved";
}

// Memory short for a few allocations in a row can make every attempt to open an existing
// file fail; the save must then leave the file as it was, never put the new name alone in
// its place.
TEST_F(PreferencesMemoryTest, SaveAfterFailedOpensNeverReplacesTheOtherNames) {
  const std::string before =
      "\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Anna\r\n[Spiel 2]\r\nProfileName = Bert\r\n"
      "[Spiel 3]\r\nProfileName = Cleo\r\n";
  const std::string after =
      "\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Anna\r\n[Spiel 2]\r\nProfileName = Dora\r\n"
      "[Spiel 3]\r\nProfileName = Cleo\r\n";
  for (long inARow : {2, 3, 4, 6}) {
    int saved = 0;
    WriteBytes(kProfilesPath, before);
    FailEachAllocation(
        [] { SaveProfileName(u"Spiel 2", u"Dora"); },
        [&] {
          const std::string now = ReadBytes(kProfilesPath);
          EXPECT_TRUE(now == before || now == after) << now;
          EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
          saved += now == after;
          WriteBytes(kProfilesPath, before);
        },
        inARow);
    EXPECT_GE(saved, 1) << "the run without a failure saved";
  }
}

TEST_F(PreferencesMemoryTest, FirstSaveCreatesTheWholeFileOrNone) {
  const std::string after = "\xEF\xBB\xBF\r\n[Spiel 3]\r\nProfileName = Cleo\r\n";
  FailEachAllocation([] { SaveProfileName(u"Spiel 3", u"Cleo"); },
                     [&] {
                       const std::vector<std::string> files = FolderListing("Data");
                       if (files.empty()) return;
                       EXPECT_EQ(files, std::vector<std::string>{"Profiles.cfg"});
                       EXPECT_EQ(ReadBytes(kProfilesPath), after);
                       std::remove(kProfilesPath);
                     });
}

TEST_F(PreferencesMemoryTest, LoadNeverThrowsAndNeverWrites) {
  const std::string file = "[Spiel 1]\nProfileName=Anna\n[Spiel 3]\nProfileName=Cleo\n";
  WriteBytes(kProfilesPath, file);
  FailEachAllocation([] { LoadSlotNames(); },
                     [&] { EXPECT_EQ(ReadBytes(kProfilesPath), file); });
  EXPECT_EQ(slotNames[0], u"Anna");
  EXPECT_EQ(slotNames[2], u"Cleo");
}

}  // namespace
