// The file layer on Windows: names beyond ASCII through the wide calls, the write lock as
// sharing modes, saves while another program has the file open (retried, then given up with
// nothing lost), read-only files, devices, and the temporary files of killed saves.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"
#include "tests/support/game_files_fixture.h"

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

namespace fs = std::filesystem;

class FilesWindowsTest : public testfiles::GameFilesTest {};

// Another program's handle on a file, closed with the object.
class OtherHandle {
 public:
  OtherHandle(const wchar_t* path, DWORD access, DWORD share)
      : handle_(::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr)),
        error_(::GetLastError()) {}
  ~OtherHandle() { Close(); }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return error_; }
  void Close() {
    if (IsOpen()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
  DWORD error_;
};

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Names with letters beyond ASCII, one beyond the Basic Multilingual Plane, in a folder whose
// name has them too: created, replaced, read and opened again under exactly that name.
TEST_F(FilesWindowsTest, NamesBeyondAsciiKeepEveryLetter) {
  const fs::path folder = fs::path(u"Spiele Pr\u00FCfung") / u"Data";
  fs::create_directories(folder);
  for (const std::u16string name : {u"J\u00FCrgen.cfg", u"\u0141ukasz.cfg", u"\U0001F600.cfg"}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    const std::u16string path = u"Spiele Pr\u00FCfung\\Data\\" + name;
    ASSERT_TRUE(CreateGameFile(path, first_));
    ASSERT_TRUE(ReplaceGameFileContents(first_, "saved"));
    CloseGameFile(first_);
    EXPECT_TRUE(fs::is_regular_file(folder / name));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(path, bytes, 100), ReadResult::Ok);
    EXPECT_EQ(Text(bytes), "saved");
    ASSERT_TRUE(OpenGameFile(path, FileAccess::ReadWriteExclusive, first_));
    ASSERT_TRUE(ReplaceGameFileContents(first_, "again"));
    CloseGameFile(first_);
    EXPECT_EQ(ReadWholeFile(path, bytes, 100), ReadResult::Ok);
    EXPECT_EQ(Text(bytes), "again");
  }
  std::vector<std::u16string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u16string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"J\u00FCrgen.cfg", u"\u0141ukasz.cfg",
                                                u"\U0001F600.cfg"}));
}

// Held for writing, the file may be read by anyone but written by no one else, before and
// after a replacement; a reader shares everything.
TEST_F(FilesWindowsTest, TheHeldFileMayBeReadButNotWrittenByOthers) {
  WriteBytes("Data/p.cfg", "old");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "opened" : "replaced");
    OtherHandle writer(L"Data\\p.cfg", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    OtherHandle reader(L"Data\\p.cfg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_TRUE(reader.IsOpen());
    reader.Close();
    if (round == 0) {
      ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
    }
  }
  CloseGameFile(first_);

  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, first_));
  OtherHandle writer(L"Data\\p.cfg", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(writer.IsOpen()) << "a reader lets others write";
}

// A program that has the file open (a virus scanner, an indexer) makes the rename fail: the
// save is retried for about a second, then fails with the old file intact, no temporary file
// left, and the file still held for writing.
TEST_F(FilesWindowsTest, AFileKeptOpenByAnotherProgramFailsTheSaveAndLosesNothing) {
  WriteBytes("Data/p.cfg", "old");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  OtherHandle scanner(L"Data\\p.cfg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(scanner.IsOpen());
  EXPECT_FALSE(ReplaceGameFileContents(first_, "new"));
  const int error = LastFileError();
  EXPECT_TRUE(error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) << error;
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "old");
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
  EXPECT_TRUE(IsGameFileOpen(first_));
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, second_))
      << "still held after the failed save";
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadGameFile(first_, bytes, 100), ReadResult::Ok);
  EXPECT_EQ(Text(bytes), "old");

  scanner.Close();
  EXPECT_TRUE(ReplaceGameFileContents(first_, "new"));
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
}

// A program that lets go of the file within the retry time does not cost the save.
TEST_F(FilesWindowsTest, AProgramThatLetsGoSoonOnlyDelaysTheSave) {
  WriteBytes("Data/p.cfg", "old");
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  OtherHandle scanner(L"Data\\p.cfg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(scanner.IsOpen());
  std::thread release([&scanner] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    scanner.Close();
  });
  const bool saved = ReplaceGameFileContents(first_, "new");
  release.join();
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, second_));
}

// Opened by another program without sharing before the game comes: neither written nor read.
TEST_F(FilesWindowsTest, AFileOpenedWithoutSharingIsLeftAlone) {
  WriteBytes("Data/p.cfg", "old");
  OtherHandle other(L"Data\\p.cfg", GENERIC_READ, 0);
  ASSERT_TRUE(other.IsOpen());
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, first_));
  EXPECT_FALSE(CreateGameFile(u"Data\\p.cfg", first_));
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile(u"Data\\p.cfg", bytes, 100), ReadResult::Error);
  other.Close();
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "old");
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
}

TEST_F(FilesWindowsTest, AReadOnlyFileIsReadButNeverWritten) {
  WriteBytes("Data/p.cfg", "old");
  ASSERT_TRUE(::SetFileAttributesW(L"Data\\p.cfg", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_EQ(LastFileError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CreateGameFile(u"Data\\p.cfg", first_));
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, first_));
  EXPECT_FALSE(ReplaceGameFileContents(first_, "new"));
  CloseGameFile(first_);
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "old");
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
  ::SetFileAttributesW(L"Data\\p.cfg", FILE_ATTRIBUTE_NORMAL);
}

// A file where the folder should be, and a device name, open nothing and make nothing.
TEST_F(FilesWindowsTest, AFileInTheWayOfTheFolderAndDevicesGiveNothing) {
  fs::remove("Data");
  WriteBytes("Data", "not a folder");
  std::vector<uint8_t> bytes;
  EXPECT_NE(ReadWholeFile(u"Data\\p.cfg", bytes, 100), ReadResult::Ok);
  EXPECT_FALSE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadShared, first_));
  EXPECT_FALSE(CreateGameFile(u"Data\\p.cfg", first_));
  EXPECT_EQ(ReadBytes("Data"), "not a folder");

  EXPECT_EQ(ReadWholeFile(u"NUL", bytes, 100), ReadResult::NotARegularFile);
  EXPECT_FALSE(OpenGameFile(u"NUL", FileAccess::ReadShared, first_));
  EXPECT_FALSE(OpenGameFile(u"NUL", FileAccess::ReadWriteExclusive, first_));
  EXPECT_FALSE(CreateGameFile(u"NUL", first_));
  EXPECT_FALSE(IsGameFileOpen(first_));
}

// A rename refused for a moment is tried again; one refused for good, or refused for another
// reason, fails the save at once with the old file and no temporary file left.
TEST_F(FilesWindowsTest, ARefusedRenameIsRetriedOnlyForABusyFile) {
  const struct {
    const char* name;
    int error;
    int count;
    bool saved;
  } cases[] = {
      {"busy a few times", ERROR_SHARING_VIOLATION, 3, true},
      {"denied a few times", ERROR_ACCESS_DENIED, 3, true},
      {"busy for good", ERROR_SHARING_VIOLATION, 1000, false},
      {"disk full once", ERROR_DISK_FULL, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("Data/p.cfg", "old");
    ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
    InjectFileFault(FileFault::Rename, c.count, c.error);
    EXPECT_EQ(ReplaceGameFileContents(first_, "new"), c.saved);
    if (!c.saved) {
      EXPECT_EQ(LastFileError(), c.error);
    }
    EXPECT_EQ(ReadBytes("Data/p.cfg"), c.saved ? "new" : "old");
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
    EXPECT_TRUE(IsGameFileOpen(first_));
    ClearFileFaults();
    CloseGameFile(first_);
  }
}

// A failed first save of a created file leaves no file at all once closed.
TEST_F(FilesWindowsTest, AFailedFirstSaveLeavesNoFile) {
  for (FileFault fault : {FileFault::Write, FileFault::Sync, FileFault::Rename, FileFault::CreateTemporary}) {
    SCOPED_TRACE(static_cast<int>(fault));
    ASSERT_TRUE(CreateGameFile(u"Data\\p.cfg", first_));
    InjectFileFault(fault, 1, ERROR_IO_DEVICE);
    EXPECT_FALSE(ReplaceGameFileContents(first_, "new"));
    CloseGameFile(first_);
    EXPECT_TRUE(fs::is_empty("Data"));
    ClearFileFaults();
  }
}

// The system's id of the file at a path, to tell a rewrite in place from a replacement.
uint64_t FileIdOf(const wchar_t* path) {
  HANDLE handle = ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info);
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  return ok ? (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
}

// Only a folder refusing the new file leads to the rewrite in place, also when the new
// contents are shorter than the old; any other failure keeps the old file as it was.
TEST_F(FilesWindowsTest, OnlyARefusingFolderLeadsToTheInPlaceRewrite) {
  const std::string before(300, 'o');
  const struct {
    const char* name;
    std::optional<int> error;  // of making the new file; none: no fault
    std::string after;
    bool saved;
    bool inPlace;
  } cases[] = {
      {"no fault: replaced by a new file", std::nullopt, "new", true, false},
      {"the folder refuses new files, shorter", ERROR_ACCESS_DENIED, "new", true, true},
      {"the folder refuses new files, longer", ERROR_ACCESS_DENIED, std::string(500, 'n'), true, true},
      {"no room for a new file", ERROR_DISK_FULL, "new", false, false},
      {"an I/O error", ERROR_IO_DEVICE, "new", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("Data/p.cfg", before);
    const uint64_t id = FileIdOf(L"Data\\p.cfg");
    ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
    if (c.error) InjectFileFault(FileFault::CreateTemporary, 1, *c.error);
    EXPECT_EQ(ReplaceGameFileContents(first_, c.after), c.saved);
    CloseGameFile(first_);
    EXPECT_TRUE(ReadBytes("Data/p.cfg") == (c.saved ? c.after : before));
    EXPECT_EQ(FileIdOf(L"Data\\p.cfg") == id, c.inPlace || !c.saved);
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"p.cfg"});
    ClearFileFaults();
  }
}

// The id of a process that has ended: one that no longer runs.
std::string EndedProcessId() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring command = L"\"" + self + L"\" --gtest_filter=NoSuchTest";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
    return {};
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return std::to_string(process.dwProcessId);
}

// A save first removes the temporary files that killed saves of the same file left behind,
// and nothing else: not those of running processes, not one another program has open, not
// folders or other names.
TEST_F(FilesWindowsTest, ReplaceRemovesOnlyAbandonedTemporaryFilesOfTheSameFile) {
  const std::string ended = EndedProcessId();
  ASSERT_FALSE(ended.empty());
  const std::string running = std::to_string(::GetCurrentProcessId());
  WriteBytes("Data/p.cfg", "old");
  const std::vector<std::string> abandoned = {".p.cfg." + ended + "-1.tmp",
                                              ".p.cfg." + ended + "-4294967295.tmp"};
  const std::vector<std::string> others = {
      ".p.cfg." + running + "-1.tmp",  // its writer runs
      ".p.cfg." + ended + "-2.tmp.bak", ".p.cfg." + ended + ".tmp", ".p.cfg." + ended + "-.tmp",
      ".p.cfg.x" + ended + "-1.tmp",    ".p.cfg.-1.tmp",            ".q.cfg." + ended + "-1.tmp",
      "p.cfg." + ended + "-1.tmp",      ".p.cfg.99999999999999999999-1.tmp",
  };
  for (const auto& name : abandoned) WriteBytes("Data/" + name, "half");
  for (const auto& name : others) WriteBytes("Data/" + name, "other");
  const std::string held = ".p.cfg." + ended + "-3.tmp";
  WriteBytes("Data/" + held, "in use");
  const std::wstring heldPath = L"Data\\" + std::wstring(held.begin(), held.end());
  OtherHandle holder(heldPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(holder.IsOpen());
  const std::string folder = ".p.cfg." + ended + "-6.tmp";
  fs::create_directory("Data/" + folder);

  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  ASSERT_TRUE(ReplaceGameFileContents(first_, "new"));
  CloseGameFile(first_);
  holder.Close();

  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {held, folder, "p.cfg"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderListing("Data"), expected);
  EXPECT_EQ(ReadBytes("Data/p.cfg"), "new");
}

// A profiles file of 100 MB is refused by the reader's limit without being read whole.
TEST_F(FilesWindowsTest, AHugeFileIsRefusedByTheLimit) {
  std::string huge(size_t{100} << 20, ';');
  WriteBytes("Data/p.cfg", huge);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile(u"Data\\p.cfg", bytes, 1 << 20), ReadResult::TooLarge);
  ASSERT_TRUE(OpenGameFile(u"Data\\p.cfg", FileAccess::ReadWriteExclusive, first_));
  EXPECT_EQ(ReadGameFile(first_, bytes, 1 << 20), ReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
