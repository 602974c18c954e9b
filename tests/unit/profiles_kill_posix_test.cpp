// Saves killed at random moments: a child process saves names again and again and is killed
// with SIGKILL; after every kill the profiles file is whole and holds the names of some
// finished save, and the next save removes the temporary files the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "shell/settings.h"
#include "tests/support/file_bytes.h"

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;
using Names = std::array<std::u16string, 3>;
using Clock = std::chrono::steady_clock;

constexpr const char* kProfilesPath = "Data/Profiles.cfg";
constexpr int kKills = 1000;
// The seed of the kill moments; a failure prints it, and this variable sets it again.
constexpr const char* kSeedVariable = "LUMORA_KILL_SEED";
constexpr uint64_t kDefaultSeed = 20240611;
// Every this many kills the test saves once itself and checks that nothing is left over.
constexpr int kKillsPerCleanCheck = 25;
// A child that is somehow never killed ends by itself.
constexpr uint64_t kMaxSavesPerChild = 100000;
constexpr int kCalibrationSaves = 20;
// Kill moments fall within this much of a child's first save at most, which bounds the run
// time where saving is slow.
constexpr int64_t kLongestWindowNs = 10'000'000;

const std::array<std::u16string, 3> kLabels = {u"Spiel 1", u"Spiel 2", u"Spiel 3"};

// Save number k writes this name into slot k % 3: "N", the number, and a tail of up to 24
// letters, so that the file grows and shrinks from save to save.
constexpr uint64_t kTailLengths = 9;
constexpr size_t kTailStep = 3;
std::u16string NameOfSave(uint64_t k) {
  std::u16string name = u"N";
  for (char c : std::to_string(k)) name += static_cast<char16_t>(c);
  return name + std::u16string(k % kTailLengths * kTailStep, u'x');
}

// The save number in a name written by NameOfSave, if it is one.
std::optional<uint64_t> SaveOfName(const std::u16string& name) {
  if (name.size() < 2 || name[0] != u'N') return std::nullopt;
  uint64_t k = 0;
  size_t i = 1;
  for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) k = k * 10 + (name[i] - u'0');
  if (i == 1 || name != NameOfSave(k)) return std::nullopt;
  return k;
}

void Save(uint64_t k) { SaveProfileName(kLabels[k % 3], NameOfSave(k)); }

// The names after saves first..last over `before`.
Names NamesAfter(Names names, uint64_t first, uint64_t last) {
  for (uint64_t k = first; k <= last; ++k) names[k % 3] = NameOfSave(k);
  return names;
}

// The exact bytes of the file holding the names, the groups in slot order.
std::string FileOf(const Names& names) {
  std::string bytes = "\xEF\xBB\xBF\r\n";
  for (size_t slot = 0; slot < names.size(); ++slot) {
    bytes += "[Spiel " + std::to_string(slot + 1) + "]\r\nProfileName = ";
    for (char16_t c : names[slot]) bytes += static_cast<char>(c);
    bytes += "\r\n";
  }
  return bytes;
}

size_t TemporaryFiles() {
  const std::vector<std::string> names = FolderListing("Data");
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
    return n.starts_with(".Profiles.cfg.");
  }));
}

uint64_t SeedFromEnvironment() {
  const char* text = std::getenv(kSeedVariable);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : kDefaultSeed;
}

// Starts a child that saves numbers first, first + 1, ... until it is killed, and returns once
// the child is about to make its first save (or has ended).
pid_t StartSaving(uint64_t first) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const char go = 1;
    if (::write(ready[1], &go, 1) != 1) ::_exit(1);
    for (uint64_t k = first; k < first + kMaxSavesPerChild; ++k) Save(k);
    ::_exit(0);
  }
  ::close(ready[1]);
  char go = 0;
  // One byte, or the end of the pipe if the child failed first: this never waits for long.
  while (child > 0 && ::read(ready[0], &go, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  return child;
}

void SleepNanoseconds(int64_t ns) {
  timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

// How long one save takes here.
int64_t SaveNanoseconds(uint64_t first) {
  const auto begin = Clock::now();
  for (uint64_t k = first; k < first + kCalibrationSaves; ++k) Save(k);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count() /
         kCalibrationSaves;
}

class ProfilesKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In memory where the system offers it: flushing to a disk would make the run time
    // depend on the disk, and a kill acts the same on every file system.
    std::error_code ignored;
    const std::filesystem::path memory = "/dev/shm";
    if (std::filesystem::is_directory(memory, ignored) && ::access(memory.c_str(), W_OK) == 0) {
      scratch_.emplace("lumora-kill", memory);
    } else {
      scratch_.emplace("lumora-kill");
    }
    headless::Reset();
    InitSettings();
    InitCaptions();
  }
  void TearDown() override { scratch_.reset(); }

  std::optional<testfiles::ScratchFolder> scratch_;
};

TEST_F(ProfilesKillTest, KilledSavesLeaveOldOrNewNamesAndNothingBehind) {
  const uint64_t seed = SeedFromEnvironment();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set " + kSeedVariable + " to repeat)");
  std::mt19937_64 random(seed);

  Names names = {u"Anna", u"Bert", u"Cleo"};
  WriteBytes(kProfilesPath, FileOf(names));
  uint64_t next = 1;  // the number of the next save
  const int64_t saveNs = SaveNanoseconds(next);
  names = NamesAfter(names, next, next + kCalibrationSaves - 1);
  next += kCalibrationSaves;
  ASSERT_EQ(ReadBytes(kProfilesPath), FileOf(names));
  // Kill moments from the child's first save to a few saves into its work.
  const int64_t window = std::min(4 * saveNs, kLongestWindowNs);
  std::uniform_int_distribution<int64_t> moment(0, window);

  int killsLeavingTemporaries = 0;
  uint64_t savesFinished = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    const int64_t delay = moment(random);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay) + " ns");
    const pid_t child = StartSaving(next);
    ASSERT_GT(child, 0);
    SleepNanoseconds(delay);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The file holds the names of the last save the child finished, or the old ones.
    LoadSlotNames();
    uint64_t last = next - 1;
    for (const auto& name : slotNames) {
      const std::optional<uint64_t> k = SaveOfName(name);
      if (k && *k >= next) last = std::max(last, *k);
    }
    const Names expected = NamesAfter(names, next, last);
    ASSERT_EQ(slotNames, expected);
    ASSERT_EQ(ReadBytes(kProfilesPath), FileOf(expected)) << "whole and nothing else";
    savesFinished += last + 1 - next;
    names = expected;
    next = last + 1;

    if (TemporaryFiles() > 0) ++killsLeavingTemporaries;
    if (kill % kKillsPerCleanCheck == 0) {
      Save(next);
      names = NamesAfter(names, next, next);
      ++next;
      ASSERT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"})
          << "the next save removes what killed saves left";
      ASSERT_EQ(ReadBytes(kProfilesPath), FileOf(names));
    }
  }
  std::printf("%d kills over %lld ns windows: %llu saves finished, %d kills left a temporary file\n",
              kKills, static_cast<long long>(window), static_cast<unsigned long long>(savesFinished),
              killsLeavingTemporaries);
  // Both kinds of moment were hit: within a save and between finished saves.
  EXPECT_GT(killsLeavingTemporaries, 0);
  EXPECT_GT(savesFinished, 0u);
}

}  // namespace
