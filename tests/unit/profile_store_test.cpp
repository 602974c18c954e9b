// The profile store: slot names loaded from and saved to the profiles file, on every system;
// profile_store_posix_test.cpp holds what only POSIX systems have.
#include "profiles/profile_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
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



// Drives the profile store through real files in the Data folder: a test writes or omits the
// profiles file, calls SaveProfileName or LoadSlotNames, then compares bytes, folder listing and
// names. Saving changes only the file and loading fills the shared slotNames, so a test must load
// before it can see a saved name. Faults injected into the file layer make single steps of a save
// fail. Throughout, a save either succeeds or leaves what it found, except for the in-place
// rewrite, which the next save mends.
TEST_F(ProfileStoreTest, PathAndGroupsComeFromSettingsAndCaptions) {
  EXPECT_EQ(GameSettings.preferencesPath, u"Data\\Profiles.cfg");
  EXPECT_EQ(NativePath(GameSettings.preferencesPath), kProfilesPath);
  EXPECT_EQ(Captions.slotLabel2, u"Spiel 2");
}

TEST_F(ProfileStoreTest, NoFileLeavesNamesAndSavingCreatesExactlyOneGroup) {
  // The seeded name shows that a load which finds no file leaves slotNames as they were instead of
  // clearing them.
  slotNames = {u"kept", u"", u""};
  LoadSlotNames();
  EXPECT_EQ(slotNames, (Names{u"kept", u"", u""}));
  EXPECT_TRUE(fs::is_empty("Data")) << "reading never creates the file";

  slotNames = {};
  SaveProfileName(Captions.slotLabel2, u"Anna");
  EXPECT_EQ(slotNames, Names{}) << "saving does not update the names; loading does";
  EXPECT_EQ(ReadBytes(kProfilesPath), kHeader + "[Spiel 2]\r\nProfileName = Anna\r\n");
  EXPECT_EQ(LoadedNames(), (Names{u"", u"Anna", u""}));
}

TEST_F(ProfileStoreTest, SavingSlotTwoThenSlotOne) {
  SaveProfileName(u"Spiel 2", u"Anna");
  SaveProfileName(u"Spiel 1", u"Bert");
  // New groups go to the end in the order they were saved, not in slot order.
  EXPECT_EQ(ReadBytes(kProfilesPath), kHeader +
                                          "[Spiel 2]\r\nProfileName = Anna\r\n"
                                          "[Spiel 1]\r\nProfileName = Bert\r\n");
  EXPECT_EQ(LoadedNames(), (Names{u"Bert", u"Anna", u""}));

  // Saving a slot that already has a group changes the value where it stands: no second group
  // appears and the order stays.
  SaveProfileName(u"Spiel 2", u"Carla");
  EXPECT_EQ(ReadBytes(kProfilesPath), kHeader +
                                          "[Spiel 2]\r\nProfileName = Carla\r\n"
                                          "[Spiel 1]\r\nProfileName = Bert\r\n");
}

TEST_F(ProfileStoreTest, LoadingReadsForeignFilesWithoutRewritingThem) {
  // Group and key names match in any case, blanks before '[' and around a value are dropped, and
  // LF and CRLF may be mixed. Without a BOM a byte stands for one character, so F6 becomes U+00F6.
  // Blanks inside the brackets do count: "[ Spiel 2 ]" is not "Spiel 2", so Nope is not loaded.
  const std::string file =
      "; Profile von Hand\n[sPiEl 1]\nprofilename=J\xF6rg\n\n  [Spiel 3]\r\n"
      "ProfileName = \t Zo\xEB \t\r\n[ Spiel 2 ]\nProfileName=Nope\n";
  WriteBytes(kProfilesPath, file);
  EXPECT_EQ(LoadedNames(), (Names{u"J\u00F6rg", u"", u"Zo\u00EB"}));
  EXPECT_EQ(ReadBytes(kProfilesPath), file);
}

TEST_F(ProfileStoreTest, EnglishCaptionsUseTheirOwnGroups) {
  SaveProfileName(u"Spiel 1", u"Deutsch");
  UseLanguage(u"English");
  EXPECT_EQ(Captions.slotLabel1, u"Game 1");
  EXPECT_EQ(LoadedNames(), Names{}) << "names under the German groups are not seen";

  // Both languages share one file, and the German group must survive saves made under English
  // captions.
  SaveProfileName(Captions.slotLabel3, u"Eve");
  SaveProfileName(Captions.slotLabel1, u"Al");
  EXPECT_EQ(ReadBytes(kProfilesPath), kHeader +
                                          "[Spiel 1]\r\nProfileName = Deutsch\r\n"
                                          "[Game 3]\r\nProfileName = Eve\r\n"
                                          "[Game 1]\r\nProfileName = Al\r\n");
  EXPECT_EQ(LoadedNames(), (Names{u"Al", u"", u"Eve"}));
}

TEST_F(ProfileStoreTest, MissingDataFolderIsNotCreatedAndTheSlotStaysFree) {
  fs::remove("Data");
  SaveProfileName(u"Spiel 1", u"Anna");
  EXPECT_FALSE(fs::exists("Data"));
  // Listing the parent as well shows that no temporary file was dropped beside the missing folder.
  EXPECT_EQ(FolderListing("."), std::vector<std::string>{});
  EXPECT_EQ(LoadedNames(), Names{});
}

TEST_F(ProfileStoreTest, FileHeldByAnotherInstanceIsReadButNotWritten) {
  const std::string before = "[Spiel 1]\nProfileName=Anna\n";
  WriteBytes(kProfilesPath, before);
  // Holds the file open for exclusive writing until CloseGameFile below. Meanwhile a load can
  // still read it, but a save cannot get write access and gives up without an error. The same save
  // succeeds once the handle is closed.
  GameFile otherInstance;
  ASSERT_TRUE(OpenGameFile(GameSettings.preferencesPath, FileAccess::ReadWriteExclusive,
                           otherInstance));
  SaveProfileName(u"Spiel 2", u"Bert");
  EXPECT_EQ(ReadBytes(kProfilesPath), before);
  EXPECT_EQ(LoadedNames(), (Names{u"Anna", u"", u""}));
  CloseGameFile(otherInstance);

  SaveProfileName(u"Spiel 2", u"Bert");
  EXPECT_EQ(LoadedNames(), (Names{u"Anna", u"Bert", u""}));
}

struct FailedSaveCase {
  const char* name;
  FileFault fault;
  int error;
};

// Shared by the two tests below, once with an old file and once with none. The rows cover
// different steps of a save, so both outcomes are checked wherever it can break off.
const FailedSaveCase kFailedSaves[] = {
    {"disk full while writing", FileFault::Write, faulterror::kDiskFull},
    {"I/O error while flushing", FileFault::Sync, faulterror::kIoError},
    {"no room for the new file", FileFault::CreateTemporary, faulterror::kDiskFull},
    {"the rename fails", FileFault::Rename, faulterror::kIoError},
    {"the file cannot be opened for writing", FileFault::OpenForWriting, faulterror::kAccessDenied},
};

TEST_F(ProfileStoreTest, FailedSaveLeavesTheOldFileByteIdentical) {
  const std::string before =
      "; alt\n[Spiel 1]\nProfileName=Anna\n[Spiel 3]\nProfileName=Cleo\n";
  for (const auto& c : kFailedSaves) {
    SCOPED_TRACE(c.name);
    WriteBytes(kProfilesPath, before);
    // No ClearFileFaults follows in this loop, so the save itself has to use up its fault; one
    // left over would spoil the next case or the final save.
    InjectFileFault(c.fault, 1, c.error);
    SaveProfileName(u"Spiel 2", u"Bert");
    EXPECT_EQ(ReadBytes(kProfilesPath), before);
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
    EXPECT_EQ(LoadedNames(), (Names{u"Anna", u"", u"Cleo"}));
  }
  SaveProfileName(u"Spiel 2", u"Bert");
  EXPECT_EQ(LoadedNames(), (Names{u"Anna", u"Bert", u"Cleo"})) << "the faults are used up";
}

TEST_F(ProfileStoreTest, FailedFirstSaveLeavesNoFileBehind) {
  for (const auto& c : kFailedSaves) {
    SCOPED_TRACE(c.name);
    InjectFileFault(c.fault, 1, c.error);
    SaveProfileName(u"Spiel 2", u"Bert");
    // A file left by one case would also be there for the next, so each case needs this to start
    // without a file.
    EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{});
  }
}

// In place, a failing call leaves at worst a stray line (no crash-safety there), and the next
// save gives the right names.
TEST_F(ProfileStoreTest, InPlaceRewriteThatFailsIsMendedByTheNextSave) {
  for (FileFault fault : {FileFault::Write, FileFault::Truncate, FileFault::Sync}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // The old name is long on purpose: 123 bytes here against 29 after the header in the new
    // contents, so an in-place write has an old tail to cut off.
    WriteBytes(kProfilesPath, "[Spiel 1]\nProfileName=" + std::string(100, 'a') + "\n");
    // Refusing the temporary file with access denied is what sends the save to the in-place
    // rewrite; only then does the second fault strike there.
    InjectFileFault(FileFault::CreateTemporary, 1, faulterror::kAccessDenied);
    InjectFileFault(fault, 1, faulterror::kIoError);
    SaveProfileName(u"Spiel 1", u"Bo");
    ClearFileFaults();
    SaveProfileName(u"Spiel 1", u"Bo");
    EXPECT_EQ(LoadedNames(), (Names{u"Bo", u"", u""}));
    // Only the start is compared, because a stray line from the failed rewrite may remain after
    // the group.
    EXPECT_TRUE(ReadBytes(kProfilesPath).starts_with(kHeader + "[Spiel 1]\r\nProfileName = Bo\r\n"));
  }
}

TEST_F(ProfileStoreTest, SomethingOtherThanAFileAtThePathIsLeftAlone) {
  slotNames = {u"a", u"b", u"c"};
  fs::create_directory(kProfilesPath);
  LoadSlotNames();
  SaveProfileName(u"Spiel 1", u"Anna");
  EXPECT_TRUE(fs::is_directory(kProfilesPath));
  EXPECT_TRUE(fs::is_empty(kProfilesPath));
  EXPECT_EQ(slotNames, (Names{u"a", u"b", u"c"}));
}

// Bad contents: the names that can be found are found, and a save keeps every other line.
TEST_F(ProfileStoreTest, BadContentsNeitherCrashNorLoseLines) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
    Names names;
  };
  // Literals holding a NUL need the s suffix, since a plain literal would end at the NUL when
  // turned into a string. A group line without ']' still opens its group.
  const Case cases[] = {
      {"random bytes", noise, {}},
      {"random bytes after a BOM", "\xEF\xBB\xBF"s + noise, {}},
      {"NUL bytes", std::string(4096, '\0'), {}},
      {"NUL bytes inside a name", "[Spiel 1]\nProfileName=A\0B\n"s, {u"A\0B"s, u"", u""}},
      {"group line without ']'", "[Spiel 1\nProfileName=Anna\n", {u"Anna", u"", u""}},
      {"duplicated groups: the first one counts",
       "[Spiel 1]\nProfileName=First\n[SPIEL 1]\nProfileName=Second\n",
       {u"First", u"", u""}},
      {"a one-megabyte line", "[Spiel 1]\nProfileName=" + std::string(1 << 20, 'x') + "\n",
       {std::u16string(1 << 20, u'x'), u"", u""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(kProfilesPath, c.bytes);
    EXPECT_EQ(LoadedNames(), c.names);

    // Must be parsed from the original bytes before the save. No case has a Spiel 3 group, so the
    // save should add exactly the two entries pushed below. Entries are compared rather than bytes
    // because saving rewrites line ends and the spacing around '='.
    auto expected = ParsePreferences(c.bytes);
    SaveProfileName(u"Spiel 3", u"Neu");
    expected.push_back({EntryKind::Group, {}, "Spiel 3"});
    expected.push_back({EntryKind::KeyValue, "ProfileName", "Neu"});
    EXPECT_TRUE(ParsePreferences(ReadBytes(kProfilesPath)) == expected);
    EXPECT_EQ(LoadedNames()[2], u"Neu");
  }
}

TEST_F(ProfileStoreTest, HundredMegabyteFileIsNeitherLoadedNorReplaced) {
  // A valid group stands at the front, so finding no Anna shows that the size rules out the whole
  // file, not just the part past a limit. The padding brings it to 104,857,600 bytes.
  std::string huge = "[Spiel 1]\r\nProfileName = Anna\r\n";
  huge.resize(size_t{100} << 20, ';');
  WriteBytes(kProfilesPath, huge);
  slotNames = {u"a", u"b", u"c"};
  EXPECT_EQ(LoadedNames(), Names{}) << "opened, but too large to hold any entries";
  SaveProfileName(u"Spiel 2", u"Bert");
  // EXPECT_TRUE keeps a mismatch from printing both huge strings.
  EXPECT_TRUE(ReadBytes(kProfilesPath) == huge);
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Profiles.cfg"});
}

}  // namespace
