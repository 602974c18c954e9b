// The profile store on POSIX systems: permission bits (as an unprivileged user), symbolic
// links, a folder that refuses new files, umask and FIFOs.
#include "profiles/profile_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "profiles/preferences_file.h"
#include "scenes/captions.h"
#include "shell/settings.h"

#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"
#include "tests/support/profile_store_fixture.h"

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

namespace fs = std::filesystem;
using namespace std::string_literals;
using testprofiles::kHeader;
using testprofiles::kProfilesPath;
using testprofiles::LoadedNames;
using testprofiles::Names;
using testprofiles::ProfileStoreTest;


// Permission bits do not stop the superuser, so as root the body runs in a child process
// that has become "nobody". Returns the body's result (or kCannotDropPrivileges).
constexpr int kNobody = 65534;
constexpr int kCannotDropPrivileges = 99;
int RunUnprivileged(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDropPrivileges);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}


TEST_F(ProfileStoreTest, ACreatedFileGetsTheModeLessTheUmask) {
  const mode_t previousMask = ::umask(022);
  SaveProfileName(u"Spiel 2", u"Anna");
  ::umask(previousMask);
  SaveProfileName(u"Spiel 1", u"Bert");
  EXPECT_EQ(LoadedNames(), (Names{u"Bert", u"Anna", u""}));
  EXPECT_EQ(fs::status(kProfilesPath).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read)
      << "a created file gets 0666 less the umask";
}

TEST_F(ProfileStoreTest, WriteProtectedFileIsLeftUnchangedAndTheSlotFree) {
  const std::string before = "[Spiel 1]\nProfileName=Anna\n";
  WriteBytes(kProfilesPath, before);
  fs::permissions(kProfilesPath, fs::perms::owner_read | fs::perms::group_read |
                                     fs::perms::others_read);
  fs::permissions("Data", fs::perms::all);  // the folder is writable: only the file refuses
  const int result = RunUnprivileged([] {
    // 1: not even readable, 2: the open for writing succeeded, so this proves nothing.
    if (!OpenPreferences(GameSettings.preferencesPath)) return 1;
    if (!PreferencesState.readOnlyFlag) return 2;
    ClosePreferences();
    SaveProfileName(u"Spiel 2", u"Bert");
    LoadSlotNames();
    return slotNames == Names{u"Anna", u"", u""} ? 0 : 3;
  });
  if (result == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(kProfilesPath), before);
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
}

// Not even readable: the open fails, the save tries to create the file on close, finds one it
// cannot open, and must not put a new file in its place.
TEST_F(ProfileStoreTest, UnreadableFileIsNeverReplaced) {
  const std::string before = "[Spiel 1]\nProfileName=Anna\n";
  WriteBytes(kProfilesPath, before);
  fs::permissions(kProfilesPath, fs::perms::none);
  fs::permissions("Data", fs::perms::all);
  const int result = RunUnprivileged([] {
    slotNames = {u"a", u"b", u"c"};
    LoadSlotNames();
    if (slotNames != Names{u"a", u"b", u"c"}) return 1;
    SaveProfileName(u"Spiel 2", u"Bert");
    return 0;
  });
  if (result == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(kProfilesPath), before);
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
}

TEST_F(ProfileStoreTest, SaveGoesThroughASymbolicLinkAndKeepsPermissionBits) {
  fs::create_directory("Shared");
  WriteBytes("Shared/Profiles.cfg", "[Spiel 1]\nProfileName=Anna\n");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
  fs::permissions("Shared/Profiles.cfg", mode);
  fs::create_symlink("../Shared/Profiles.cfg", kProfilesPath);

  SaveProfileName(u"Spiel 2", u"Bert");
  EXPECT_TRUE(fs::is_symlink(kProfilesPath));
  EXPECT_EQ(fs::read_symlink(kProfilesPath), "../Shared/Profiles.cfg");
  EXPECT_EQ(ReadBytes("Shared/Profiles.cfg"), kHeader +
                                                   "[Spiel 1]\r\nProfileName = Anna\r\n"
                                                   "[Spiel 2]\r\nProfileName = Bert\r\n");
  EXPECT_EQ(fs::status("Shared/Profiles.cfg").permissions() & fs::perms::mask, mode);
  EXPECT_EQ(FolderListing("Shared"), std::vector<std::string>{"Profiles.cfg"});
  EXPECT_EQ(LoadedNames(), (Names{u"Anna", u"Bert", u""}));
}

ino_t InodeOf(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 ? info.st_ino : 0;
}

// A folder without write permission refuses the new file of a crash-safe replacement; the
// file itself is writable, so the name is written over it in place instead.
TEST_F(ProfileStoreTest, ReadOnlyFolderWithAWritableFileSavesInPlace) {
  WriteBytes(kProfilesPath, "[Spiel 1]\nProfileName=Anna\n");
  fs::permissions(kProfilesPath, fs::perms::all);  // the file itself is writable
  const ino_t before = InodeOf(kProfilesPath);
  fs::permissions("Data", fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const int result = RunUnprivileged([] {
    // 1: the folder took a new file after all, so this proves nothing.
    if (::access("Data", W_OK) == 0) return 1;
    SaveProfileName(u"Spiel 2", u"Bert");
    LoadSlotNames();
    return slotNames == Names{u"Anna", u"Bert", u""} ? 0 : 2;
  });
  if (result == kCannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(kProfilesPath), kHeader +
                                          "[Spiel 1]\r\nProfileName = Anna\r\n"
                                          "[Spiel 2]\r\nProfileName = Bert\r\n");
  EXPECT_EQ(InodeOf(kProfilesPath), before) << "written in place";
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
}

// The same through the file layer's seam (permission bits do not stop the superuser): only a
// folder refusing the new file leads to the in-place rewrite, also when the new contents are
// shorter than the old; any other failure keeps the old file as it was.
TEST_F(ProfileStoreTest, OnlyARefusingFolderLeadsToTheInPlaceRewrite) {
  const std::string before = "[Spiel 1]\nProfileName=Anna\n[Spiel 2]\nProfileName=" +
                             std::string(200, 'x') + "\n; the end\n";
  const std::string after = kHeader +
                            "[Spiel 1]\r\nProfileName = Anna\r\n"
                            "[Spiel 2]\r\nProfileName = Bert\r\n; the end\r\n";
  const struct {
    const char* name;
    std::optional<int> error;  // of making the new file; none: no fault
    bool saved;
    bool inPlace;
  } cases[] = {
      {"no fault: replaced by a new file", std::nullopt, true, false},
      {"no write permission on the folder", EACCES, true, true},
      {"the folder is not to be changed", EPERM, true, true},
      {"no room for a new file", ENOSPC, false, false},
      {"no inode left", EDQUOT, false, false},
      {"an I/O error", EIO, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(kProfilesPath, before);
    const ino_t inode = InodeOf(kProfilesPath);
    if (c.error) InjectFileFault(FileFault::CreateTemporary, 1, *c.error);
    SaveProfileName(u"Spiel 2", u"Bert");
    EXPECT_EQ(ReadBytes(kProfilesPath), c.saved ? after : before);
    EXPECT_EQ(InodeOf(kProfilesPath) == inode, c.inPlace || !c.saved);
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
    ClearFileFaults();
  }
}

// A FIFO would block an ordinary open until a writer comes: it must not hang the game.
TEST_F(ProfileStoreTest, AFifoAtThePathIsLeftAlone) {
  slotNames = {u"a", u"b", u"c"};
  ASSERT_EQ(::mkfifo(kProfilesPath, 0666), 0);
  LoadSlotNames();
  SaveProfileName(u"Spiel 1", u"Anna");
  EXPECT_EQ(fs::status(kProfilesPath).type(), fs::file_type::fifo);
  EXPECT_EQ(slotNames, (Names{u"a", u"b", u"c"}));
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
}

}  // namespace
