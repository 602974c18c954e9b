// The file layer on POSIX systems: FIFOs, permission bits, symbolic links, and the temporary
// files of killed saves (whose writers' processes are looked up by id).
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"
#include "tests/support/game_files_fixture.h"

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

namespace fs = std::filesystem;
using namespace std::string_literals;

fs::perms ModeOf(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

class FilesTest : public testfiles::GameFilesTest {};

TEST_F(FilesTest, ReadWholeFileRefusesAFifoWithoutWaiting) {
  std::vector<uint8_t> bytes{1, 2, 3};
  ASSERT_EQ(::mkfifo("Data/fifo", 0666), 0);
  EXPECT_EQ(ReadWholeFile(u"Data\\fifo", bytes, 100), ReadResult::NotARegularFile)
      << "returns at once instead of waiting for a writer";
  EXPECT_TRUE(bytes.empty());
}
TEST_F(FilesTest, OpenAndCreateRefuseAFifoWithoutWaiting) {
  ASSERT_EQ(::mkfifo("Data/fifo", 0666), 0);
  EXPECT_FALSE(OpenGameFile(u"Data\\fifo", FileAccess::ReadShared, first_));
  EXPECT_FALSE(OpenGameFile(u"Data\\fifo", FileAccess::ReadWriteExclusive, first_));
  EXPECT_FALSE(CreateGameFile(u"Data\\fifo", first_));
  EXPECT_FALSE(IsGameFileOpen(first_));
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"fifo"});
}
TEST_F(FilesTest, ReplaceKeepsTheMode) {
  WriteBytes("Data/p.cfg", "old contents");
  fs::permissions("Data/p.cfg", fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read);
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
  EXPECT_EQ(ModeOf("Data/p.cfg"),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
}
TEST_F(FilesTest, ReplaceFollowsLinkChainsToTheTarget) {
  fs::create_directory("Real");
  WriteBytes("Real/p.cfg", "old");
  fs::create_symlink(fs::absolute("Real/p.cfg"), "Data/absolute");  // absolute link
  fs::create_symlink("absolute", "Data/relative");                   // link to a link
  ASSERT_TRUE(OpenGameFile(u"Data\\relative", FileAccess::ReadWriteExclusive, first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Real/p.cfg"), "new");
  EXPECT_TRUE(fs::is_symlink("Data/relative"));
  EXPECT_TRUE(fs::is_symlink("Data/absolute"));
  EXPECT_EQ(FolderListing("Real"), std::vector<std::string>{"p.cfg"});

  // A dangling link is created at its target.
  fs::create_symlink("../Real/later.cfg", "Data/dangling");
  ASSERT_TRUE(CreateGameFile(u"Data\\dangling", first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "made"));
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Real/later.cfg"), "made");
  EXPECT_TRUE(fs::is_symlink("Data/dangling"));

  // A loop of links opens nothing.
  fs::create_symlink("loop2", "Data/loop1");
  fs::create_symlink("loop1", "Data/loop2");
  EXPECT_FALSE(OpenGameFile(u"Data\\loop1", FileAccess::ReadShared, first_));
  EXPECT_FALSE(CreateGameFile(u"Data\\loop1", first_));
}

// The id of a process that has ended (and been reaped): one that no longer runs.
std::string EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return std::to_string(child);
}

// A save first removes the temporary files that killed saves of the same file left behind,
// and nothing else: not those of running processes, not one whose lock is held, not links,
// folders or other names.
TEST_F(FilesTest, ReplaceRemovesOnlyAbandonedTemporaryFilesOfTheSameFile) {
  const std::string ended = EndedProcessId();
  const std::string running = std::to_string(::getpid());
  WriteBytes("Data/p.cfg", "old");
  WriteBytes("Data/target", "target");
  const std::vector<std::string> abandoned = {".p.cfg." + ended + "-1.tmp",
                                              ".p.cfg." + ended + "-4294967295.tmp"};
  const std::vector<std::string> others = {
      ".p.cfg." + running + "-1.tmp",   // its writer runs
      ".p.cfg.1-1.tmp",                 // the first process always runs
      ".p.cfg." + ended + "-2.tmp.bak", ".p.cfg." + ended + ".tmp", ".p.cfg." + ended + "-.tmp",
      ".p.cfg.x" + ended + "-1.tmp",    ".p.cfg.-1.tmp",            ".q.cfg." + ended + "-1.tmp",
      "p.cfg." + ended + "-1.tmp",      ".p.cfg.99999999999999999999-1.tmp",
  };
  for (const auto& name : abandoned) WriteBytes("Data/" + name, "half");
  for (const auto& name : others) WriteBytes("Data/" + name, "other");
  const std::string locked = ".p.cfg." + ended + "-3.tmp";
  WriteBytes("Data/" + locked, "in use");
  const int lockedFd = ::open(("Data/" + locked).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lockedFd, LOCK_EX), 0);
  const std::string link = ".p.cfg." + ended + "-5.tmp";
  fs::create_symlink("target", "Data/" + link);
  const std::string folder = ".p.cfg." + ended + "-6.tmp";
  fs::create_directory("Data/" + folder);

  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  CloseGameFile(first_);
  ::close(lockedFd);

  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {locked, link, folder, "p.cfg", "target"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderListing("Data"), expected);
  EXPECT_EQ(ReadBytes("Data/target"), "target");
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
}

}  // namespace
