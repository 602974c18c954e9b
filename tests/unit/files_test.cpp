// The file layer: game paths, whole-file reads, the write lock, crash-safe replacement, and
// the UTF-8 / UTF-16 conversions.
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

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs the file layer on real files and checks both its return values and what remains on disk.
// The layer gets UTF-16 paths with backslashes, while the checks name the same files with slashes,
// relative to the working directory. A typical test opens or creates a file, replaces or reads its
// contents and closes it; closing matters, since it releases the write lock and removes a created
// file that never got contents. Two file records in the fixture allow competing opens of one file,
// and injected faults make single steps of a replacement fail.
fs::perms ModeOf(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("lumora-files");
    ClearFileFaults();
  }

  void TearDown() override {
    // Both records are closed before the scratch folder goes, since closing may itself remove a
    // file. A test may have closed a record already or never opened it, so CloseGameFile has to
    // accept both.
    CloseGameFile(first_);
    CloseGameFile(second_);
    // Armed faults are not part of the fixture object, so one left over by a test that stopped
    // early would otherwise hit a later test.
    ClearFileFaults();
    scratch_.reset();
  }

  std::optional<testfiles::ScratchFolder> scratch_;
  GameFile first_;
  GameFile second_;
};

TEST(NativePath, TurnsBackslashesIntoSlashesAndNothingElse) {
  EXPECT_EQ(NativePath(u"Data\\Profiles.cfg"), "Data/Profiles.cfg");
  EXPECT_EQ(NativePath(u"Data\\Bin\\Sounds\\Lumora - Intro.ogg"),
            "Data/Bin/Sounds/Lumora - Intro.ogg");
  EXPECT_EQ(NativePath(u"/abs/already"), "/abs/already");
  EXPECT_EQ(NativePath(u"Sp\u00E4ter\\x"), "Sp\xC3\xA4ter/x");
}

TEST(TextConversion, Utf16AndUtf8BothWays) {
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8. The last is a surrogate pair in UTF-16,
  // so two units must join into one sequence, and split again on the way back.
  EXPECT_EQ(Utf16ToUtf8(u"A\u00E4\u20AC\U0001F600"), "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), u"A\u00E4\u20AC\U0001F600");
  // The s suffix keeps the length of 2. As a plain literal the text would end at its leading zero
  // and the check would compare empty strings.
  EXPECT_EQ(Utf16ToUtf8(u"\0x"s), "\0x"s);
  // Unpaired surrogates become U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // Each invalid byte becomes U+FFFD: stray continuation, truncated sequence, overlong form,
  // encoded surrogate, beyond U+10FFFF.
  EXPECT_EQ(Utf8ToUtf16("\x80" "a"), u"\uFFFDa");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  // Replacement goes by byte, not by sequence. C0 AF is a two-byte form of the slash, ED A0 80
  // would be U+D800 and F4 90 80 80 would be U+110000, giving 2, 3 and 4 replacement characters.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST_F(FilesTest, ReadWholeFileResults) {
  // The buffer starts filled, so the emptiness check below shows that a failed read clears it and
  // leaves no old bytes for the caller.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(ReadWholeFile(u"Data\\none", bytes, 100), ReadResult::Missing);
  EXPECT_TRUE(bytes.empty());

  WriteBytes("Data/five", "12345");
  EXPECT_EQ(ReadWholeFile(u"Data\\five", bytes, 5), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345");
  // The limit is inclusive: five bytes fit a limit of 5, while a limit of 4 gives TooLarge and an
  // empty buffer, not the first four bytes.
  EXPECT_EQ(ReadWholeFile(u"Data\\five", bytes, 4), ReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());

  EXPECT_EQ(ReadWholeFile(u"Data", bytes, 100), ReadResult::NotARegularFile);
  // An ordinary blocking open of a FIFO for reading waits until some process opens it for writing.
  // Nobody does here, so the test would hang.
  ASSERT_EQ(::mkfifo("Data/fifo", 0666), 0);
  EXPECT_EQ(ReadWholeFile(u"Data\\fifo", bytes, 100), ReadResult::NotARegularFile)
      << "returns at once instead of waiting for a writer";
}

TEST_F(FilesTest, OpenNeverCreatesAndRefusesWhatIsNotARegularFile) {
  for (auto access : {FileAccess::ReadWriteExclusive, FileAccess::ReadShared}) {
    EXPECT_FALSE(OpenGameFile(u"Data\\none", access, first_));
    EXPECT_FALSE(IsGameFileOpen(first_));
    EXPECT_FALSE(OpenGameFile(u"Data", access, first_));
  }
  ASSERT_EQ(::mkfifo("Data/fifo", 0666), 0);
  EXPECT_FALSE(OpenGameFile(u"Data\\fifo", FileAccess::ReadShared, first_));
  EXPECT_FALSE(OpenGameFile(u"Data\\fifo", FileAccess::ReadWriteExclusive, first_));
  EXPECT_FALSE(CreateGameFile(u"Data\\fifo", first_));
  EXPECT_FALSE(CreateGameFile(u"Data", first_));
  // The refused calls must leave no trace: "none" was not created, and the failed create did not
  // remove the FIFO it found in its place.
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"fifo"});
}

TEST_F(FilesTest, OnlyOneWriterAtATimeWhileReadersAreWelcome) {
  WriteBytes("Data/p.cfg", "old");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_TRUE(first_.forWriting);
  // Both records belong to this process, so the lock has to conflict between separate opens.
  // Classic fcntl record locks belong to the process and would let this second open succeed.
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, second_));
  EXPECT_FALSE(CreateGameFile(u"Data\\p.cfg", second_));
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, second_));
  EXPECT_FALSE(second_.forWriting);
  EXPECT_FALSE(ReplaceGameFileContents(second_, "reader")) << "a reader cannot replace";

  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadGameFile(second_, bytes, 100), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
  CloseGameFile(second_);

  CloseGameFile(first_);
  EXPECT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, second_))
      << "closing releases the lock";
}

TEST_F(FilesTest, ReplaceKeepsTheLockAndTheMode) {
  WriteBytes("Data/p.cfg", "old contents");
  // Mode 0640 differs from the 0644 a new file usually gets under umask 022, so a replacement that
  // did not copy the mode would be noticed.
  fs::permissions("Data/p.cfg", fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read);
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  // Replacement writes a temporary file and renames it over the old one. The name then refers to a
  // different file, which has neither the old lock nor the old mode unless they are carried over.
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
  EXPECT_EQ(ModeOf("Data/p.cfg"),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, second_))
      << "the new file is locked too: no other writer until closed";
  std::vector<uint8_t> bytes;
  // A descriptor still on the replaced file would read "old contents" here, so the record must
  // have switched to the new file.
  EXPECT_EQ(ReadGameFile(first_, bytes, 100), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new") << "the record holds the new file";
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
}

TEST_F(FilesTest, CreateMakesOnlyNewFilesAndRemovesThemAgainWhenTheyNeverGotContents) {
  ASSERT_TRUE(CreateGameFile(u"Data\\new.cfg", first_));
  EXPECT_TRUE(fs::exists("Data/new.cfg"));
  // Nothing was written since the create, so closing takes the empty file away. After a successful
  // replacement, as in the next block, closing must keep it.
  CloseGameFile(first_);
  EXPECT_FALSE(fs::exists("Data/new.cfg"));

  ASSERT_TRUE(CreateGameFile(u"Data\\new.cfg", first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "kept"));
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Data/new.cfg"), "kept");

  EXPECT_FALSE(CreateGameFile(u"Data\\new.cfg", first_)) << "never takes an existing file";
  EXPECT_FALSE(IsGameFileOpen(first_));
  EXPECT_EQ(ReadBytes("Data/new.cfg"), "kept") << "one it did not create stays";

  EXPECT_FALSE(CreateGameFile(u"Missing\\new.cfg", first_));
  EXPECT_FALSE(fs::exists("Missing"));
}

TEST_F(FilesTest, ReplaceFollowsLinkChainsToTheTarget) {
  fs::create_directory("Real");
  WriteBytes("Real/p.cfg", "old");
  fs::create_symlink(fs::absolute("Real/p.cfg"), "Data/absolute");  // absolute link
  fs::create_symlink("absolute", "Data/relative");                   // link to a link
  ASSERT_TRUE(OpenGameFile(u"Data\\relative", FileAccess::ReadWriteExclusive, first_));
  // Renaming onto the link's own path would replace the link with a regular file. The chain
  // relative, absolute, Real/p.cfg therefore has to be resolved first, and both links must still
  // be links afterwards.
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Real/p.cfg"), "new");
  EXPECT_TRUE(fs::is_symlink("Data/relative"));
  EXPECT_TRUE(fs::is_symlink("Data/absolute"));
  EXPECT_EQ(FolderListing("Real"), std::vector<std::string>{"p.cfg"});

  // A dangling link is created at its target.
  fs::create_symlink("../Real/later.cfg", "Data/dangling");
  // The link text starts with "../" and counts from the link's folder, Data. Resolved from the
  // working directory it would point outside the folder that holds Real.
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

TEST_F(FilesTest, InjectedFaultsLeaveTheOldFileAndNoTemporaryFile) {
  const std::string old(200 * 1024, 'o');  // several write calls
  // Old and new contents differ in both letter and length, so a truncated or mixed file equals
  // neither.
  const std::string replacement(300 * 1024, 'n');
  const struct {
    FileFault fault;
    int error;
  } cases[] = {
      {FileFault::CreateTemporary, ENOSPC},
      {FileFault::Write, ENOSPC},
      {FileFault::Sync, EIO},
      {FileFault::Rename, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    WriteBytes("Data/p.cfg", old);
    ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
    InjectFileFault(c.fault, 1, c.error);
    // Cleared first, so the value checked below must come from the failing call. Removing the
    // temporary file afterwards must not overwrite the original error.
    errno = 0;
    EXPECT_FALSE(ReplaceGameFileContents(first_, replacement));
    EXPECT_EQ(errno, c.error);
    // Compared inside EXPECT_TRUE, so a failure does not print hundreds of kilobytes of text.
    EXPECT_TRUE(ReadBytes("Data/p.cfg") == old);
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
    // The same record is used again without reopening: a failed replacement must leave it open,
    // locked and able to write.
    EXPECT_TRUE(ReplaceGameFileContents(first_, replacement)) << "one fault, one failure";
    CloseGameFile(first_);
    EXPECT_TRUE(ReadBytes("Data/p.cfg") == replacement);
  }

  WriteBytes("Data/p.cfg", old);
  InjectFileFault(FileFault::OpenForWriting, 1, EACCES);
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  CloseGameFile(first_);

  InjectFileFault(FileFault::Write, 5, ENOSPC);
  ClearFileFaults();
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_TRUE(ReplaceGameFileContents(first_, "fine"));
}

// The id of a process that has ended (and been reaped): one that no longer runs.
std::string EndedProcessId() {
  const pid_t child = ::fork();
  // _exit ends the child without running the exit handlers or flushing the stdio buffers it
  // inherited from the test program.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child stays a zombie whose id still counts as existing, so a
  // check for running processes would take it for alive.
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
  // Temporary names have the form dot, file name, dot, process id, hyphen, number, ".tmp". The
  // second number is the largest 32-bit unsigned value and must still be recognised.
  const std::vector<std::string> abandoned = {".p.cfg." + ended + "-1.tmp",
                                              ".p.cfg." + ended + "-4294967295.tmp"};
  // The later names each break the form in one place: an extra suffix, a missing number or process
  // id, a letter before the id, another file's name, no leading dot. The 20-digit id exceeds 64
  // bits and must be rejected, not wrapped to some other id.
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
  // The name carries an ended process's id, so only the held lock marks this file as in use. The
  // separate descriptor makes the lock conflict even within one process.
  ASSERT_EQ(::flock(lockedFd, LOCK_EX), 0);
  const std::string link = ".p.cfg." + ended + "-5.tmp";
  // The link has an abandoned file's name but points to a real file. The link itself must stay,
  // and the contents of its target are checked below.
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
  // An exact comparison checks both directions: the abandoned files are gone, and every other
  // entry is still there.
  EXPECT_EQ(FolderListing("Data"), expected);
  EXPECT_EQ(ReadBytes("Data/target"), "target");
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
}

TEST_F(FilesTest, ReadGameFileHonoursItsLimit) {
  WriteBytes("Data/p.cfg", "0123456789");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, first_));
  std::vector<uint8_t> bytes{9};
  // Ten bytes against a limit of 9. The record stays usable after the refusal, since the next read
  // through it succeeds.
  EXPECT_EQ(ReadGameFile(first_, bytes, 9), ReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadGameFile(first_, bytes, 10), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  EXPECT_EQ(ReadGameFile(first_, bytes, 10), ReadResult::Ok) << "always from the start";
  // Still 10 bytes and not 20: each read replaces the buffer's contents and does not append.
  EXPECT_EQ(bytes.size(), 10u);
}

}  // namespace
