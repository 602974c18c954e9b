// The file layer on every system: game paths, whole-file reads, the write lock, crash-safe
// replacement, and the UTF-8 / UTF-16 conversions. files_posix_test.cpp and
// files_windows_test.cpp hold what only one system has.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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

// Adds nothing to its base; it only gives these tests their own suite name. The records first_ and
// second_ and the scratch folder used below are inherited.
class FilesTest : public testfiles::GameFilesTest {};

// Backslashes become slashes, the leading slash of an absolute path stays, and the result is
// UTF-8: U+00E4 comes out as the two bytes C3 A4.
TEST(NativePath, TurnsBackslashesIntoSlashesAndNothingElse) {
  EXPECT_EQ(NativePath(u"Data\\Profiles.cfg"), "Data/Profiles.cfg");
  EXPECT_EQ(NativePath(u"Data\\Bin\\Sounds\\Lumora - Intro.ogg"),
            "Data/Bin/Sounds/Lumora - Intro.ogg");
  EXPECT_EQ(NativePath(u"/abs/already"), "/abs/already");
  EXPECT_EQ(NativePath(u"Sp\u00E4ter\\x"), "Sp\xC3\xA4ter/x");
}


TEST(TextConversion, Utf16AndUtf8BothWays) {
  // One character for each UTF-8 length, from one byte to four. The last is a surrogate pair in
  // UTF-16, so five units become ten bytes, and the pair has to be joined before it is encoded.
  EXPECT_EQ(Utf16ToUtf8(u"A\u00E4\u20AC\U0001F600"), "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), u"A\u00E4\u20AC\U0001F600");
  // The s suffix keeps the length, two units here. A plain literal read up to its terminator would
  // end at the leading NUL and test nothing.
  EXPECT_EQ(Utf16ToUtf8(u"\0x"s), "\0x"s);
  // Unpaired surrogates become U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // Each invalid byte becomes U+FFFD: stray continuation, truncated sequence, overlong form,
  // encoded surrogate, beyond U+10FFFF.
  EXPECT_EQ(Utf8ToUtf16("\x80" "a"), u"\uFFFDa");
  // E2 announces three bytes but only two are there. Each gives its own U+FFFD, not one for the
  // whole broken sequence.
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  // Decoded without a check for overlong forms, C0 AF would give U+002F, a slash.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
  // These three bytes would decode to U+D800, a surrogate, which UTF-8 may not carry.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  // This would decode to U+110000, the first value past the Unicode range.
  EXPECT_EQ(Utf8ToUtf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
}


// The installed game's working folder is the player's; the files it ships are read from the
// install folder where the player's folder has none, and nothing else is.
TEST_F(FilesTest, ShippedFilesAreReadWhereTheWorkingFolderHasNone) {
  const fs::path shipped = scratch_->path() / "Installed for all";
  fs::create_directories(shipped / "Data" / "Bin");
  WriteBytes((shipped / "Data" / "Bin" / "track.ogg").string(), "shipped");
  WriteBytes((shipped / "Data" / "both").string(), "shipped");
  WriteBytes("Data/both", "own");
  // The setting belongs to no record, so it holds for every later read until it is set again at
  // the end of the test.
  SetShippedFilesFolder(shipped.u16string());
  struct Case {
    const char16_t* path;
    ReadResult result;
    const char* bytes;
  };
  // In order: a file only in the shipped folder, one in both folders, where the working folder
  // wins, and one in neither.
  const Case cases[] = {
      {u"Data\\Bin\\track.ogg", ReadResult::Ok, "shipped"},
      {u"Data\\both", ReadResult::Ok, "own"},
      {u"Data\\none", ReadResult::Missing, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(c.path, bytes, 100), c.result) << Utf16ToUtf8(c.path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << Utf16ToUtf8(c.path);
  }
  // Held files and saves stay in the working folder.
  EXPECT_FALSE(OpenGameFile(u"Data\\Bin\\track.ogg", FileAccess::ReadShared, first_));
  SetShippedFilesFolder(u"");
  std::vector<uint8_t> bytes;
  // The same path gave "shipped" in the loop above, so the second call has ended the fallback.
  EXPECT_EQ(ReadWholeFile(u"Data\\Bin\\track.ogg", bytes, 100), ReadResult::Missing);
}

TEST_F(FilesTest, ReadWholeFileResults) {
  // Filled beforehand, so that the emptiness check shows a failed read clears old bytes.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(ReadWholeFile(u"Data\\none", bytes, 100), ReadResult::Missing);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadWholeFile(u"Missing\\none", bytes, 100), ReadResult::Missing);

  WriteBytes("Data/five", "12345");
  // The limit is inclusive: five bytes pass with a limit of 5 and are too large for 4.
  EXPECT_EQ(ReadWholeFile(u"Data\\five", bytes, 5), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345");
  EXPECT_EQ(ReadWholeFile(u"Data\\five", bytes, 4), ReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());

  EXPECT_EQ(ReadWholeFile(u"Data", bytes, 100), ReadResult::NotARegularFile);
}

TEST_F(FilesTest, OpenNeverCreatesAndRefusesWhatIsNotARegularFile) {
  for (auto access : {FileAccess::ReadWriteExclusive, FileAccess::ReadShared}) {
    EXPECT_FALSE(OpenGameFile(u"Data\\none", access, first_));
    EXPECT_FALSE(IsGameFileOpen(first_));
    EXPECT_FALSE(OpenGameFile(u"Data", access, first_));
    EXPECT_FALSE(IsGameFileOpen(first_));
  }
  EXPECT_FALSE(CreateGameFile(u"Data", first_));
  // Covers every attempt above: an open that had created "none" would show up here.
  EXPECT_TRUE(fs::is_empty("Data"));
}

TEST_F(FilesTest, OnlyOneWriterAtATimeWhileReadersAreWelcome) {
  WriteBytes("Data/p.cfg", "old");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_TRUE(first_.forWriting);
  // The refusal must hold between two records of one process. Traditional POSIX fcntl record
  // locks, which belong to the whole process, would not give that.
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


TEST_F(FilesTest, ReplaceKeepsTheLock) {
  WriteBytes("Data/p.cfg", "old contents");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
  // The lock on the old file does not protect a new one put under its name, so a replacement has
  // to carry the lock over.
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, second_))
      << "the new file is locked too: no other writer until closed";
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadGameFile(first_, bytes, 100), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new") << "the record holds the new file";
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
}


TEST_F(FilesTest, CreateMakesOnlyNewFilesAndRemovesThemAgainWhenTheyNeverGotContents) {
  ASSERT_TRUE(CreateGameFile(u"Data\\new.cfg", first_));
  EXPECT_TRUE(fs::exists("Data/new.cfg"));
  // Closing a created file that was never given contents deletes it, which also frees the name for
  // the next create.
  CloseGameFile(first_);
  EXPECT_FALSE(fs::exists("Data/new.cfg"));

  ASSERT_TRUE(CreateGameFile(u"Data\\new.cfg", first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "kept"));
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Data/new.cfg"), "kept");

  EXPECT_FALSE(CreateGameFile(u"Data\\new.cfg", first_)) << "never takes an existing file";
  EXPECT_FALSE(IsGameFileOpen(first_));
  EXPECT_EQ(ReadBytes("Data/new.cfg"), "kept") << "one it did not create stays";

  // A missing parent folder makes the create fail; it is not made on the way.
  EXPECT_FALSE(CreateGameFile(u"Missing\\new.cfg", first_));
  EXPECT_FALSE(fs::exists("Missing"));
}


TEST_F(FilesTest, InjectedFaultsLeaveTheOldFileAndNoTemporaryFile) {
  // Old and new contents differ in both letter and length, so a partly written or mixed file
  // cannot pass for either.
  const std::string old(200 * 1024, 'o');  // several write calls
  const std::string replacement(300 * 1024, 'n');
  const struct {
    FileFault fault;
    int error;
  } cases[] = {
      {FileFault::CreateTemporary, faulterror::kDiskFull},
      {FileFault::Write, faulterror::kDiskFull},
      {FileFault::Sync, faulterror::kIoError},
      {FileFault::Rename, faulterror::kIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    WriteBytes("Data/p.cfg", old);
    ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
    // Injected after the open, with a count of 1: only the first replacement meets the fault, and
    // the second one, through the same record, goes through.
    InjectFileFault(c.fault, 1, c.error);
    EXPECT_FALSE(ReplaceGameFileContents(first_, replacement));
    // The error reported must still be the injected one after the temporary file has been cleaned
    // up.
    EXPECT_EQ(LastFileError(), c.error);
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes.
    EXPECT_TRUE(ReadBytes("Data/p.cfg") == old);
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
    EXPECT_TRUE(ReplaceGameFileContents(first_, replacement)) << "one fault, one failure";
    CloseGameFile(first_);
    EXPECT_TRUE(ReadBytes("Data/p.cfg") == replacement);
  }

  WriteBytes("Data/p.cfg", old);
  InjectFileFault(FileFault::OpenForWriting, 1, faulterror::kAccessDenied);
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  CloseGameFile(first_);

  // Five failing writes are pending when the faults are cleared; if even one survived, the
  // replacement below would fail.
  InjectFileFault(FileFault::Write, 5, faulterror::kDiskFull);
  ClearFileFaults();
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_TRUE(ReplaceGameFileContents(first_, "fine"));
}

TEST_F(FilesTest, ReadGameFileHonoursItsLimit) {
  WriteBytes("Data/p.cfg", "0123456789");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, first_));
  std::vector<uint8_t> bytes{9};
  EXPECT_EQ(ReadGameFile(first_, bytes, 9), ReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadGameFile(first_, bytes, 10), ReadResult::Ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  EXPECT_EQ(ReadGameFile(first_, bytes, 10), ReadResult::Ok) << "always from the start";
  // Ten and not twenty: each read replaces what the vector held instead of appending to it.
  EXPECT_EQ(bytes.size(), 10u);
}


}  // namespace
