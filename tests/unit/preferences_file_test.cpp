// The preferences file byte for byte: line kinds, encodings, sections, lookup and insertion
// rules, the written form, and the open states (read-only, missing, nothing open).
#include "profiles/preferences_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"

namespace {

using testfiles::FolderListing;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

namespace fs = std::filesystem;
using namespace std::string_literals;

// The same file in two spellings: the preferences code is given the backslash form, the test's own
// helpers the native one.
constexpr std::u16string_view kPath = u"Data\\Prefs.cfg";
constexpr const char* kNativePath = "Data/Prefs.cfg";
const std::string kBom = "\xEF\xBB\xBF";
// What a written file is expected to begin with: the BOM and then an empty line, even when the
// list has no entries.
const std::string kHeader = kBom + "\r\n";

// Each test runs in a fresh folder holding an empty "Data" folder.
class PreferencesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("lumora-prefs");
    ClearFileFaults();
  }

  // Closing comes first because it may still write, and the folder has to exist for that. It also
  // ends a session that a test left open, whether on purpose or through a failed ASSERT, so that
  // no state reaches the next test.
  void TearDown() override {
    ClosePreferences();
    ClearFileFaults();
    scratch_.reset();
  }

  // Optional, so that SetUp can create the folder and TearDown can end its life at a chosen point.
  std::optional<testfiles::ScratchFolder> scratch_;
};

// Groups and comments keep their text in the value and leave the key empty; key lines fill both.
// These helpers build the expected lists in the form the parser returns.
PreferenceEntry Group(std::string name) { return {EntryKind::Group, {}, std::move(name)}; }
PreferenceEntry Comment(std::string text) { return {EntryKind::Comment, {}, std::move(text)}; }
PreferenceEntry Key(std::string key, std::string value) {
  return {EntryKind::KeyValue, std::move(key), std::move(value)};
}

struct ParseCase {
  const char* name;
  // A std::string and not a plain pointer, so that an input can hold NUL bytes.
  std::string bytes;
  std::vector<PreferenceEntry> entries;
};

TEST(PreferencesParse, LineKindsAndEncodings) {
  // The BOM decides how bytes from 0x80 up are read. Without it the single byte E4 becomes the two
  // bytes C3 A4; with it the bytes stay as they are, even where they are not valid UTF-8. Plain
  // ASCII comes out the same either way, which is why most cases need no BOM. The NUL case needs
  // the s suffix, since a bare literal would end at its first NUL.
  const ParseCase cases[] = {
      {"empty file", "", {}},
      {"only the BOM", kBom, {}},
      {"BOM and blank lines", kBom + "\r\n \t\r\n\n", {}},
      {"group, key and comment",
       "[Spiel 1]\r\nProfileName = Anna\r\n; note\r\n",
       {Group("Spiel 1"), Key("ProfileName", "Anna"), Comment("note")}},
      {"LF, CR and missing final line break all end lines",
       "[a]\nx=1\ry=2\r\n\r\n\n\rz=3",
       {Group("a"), Key("x", "1"), Key("y", "2"), Key("z", "3")}},
      {"indentation skipped before the kind is decided",
       " \t;c\n\t [g]\n  k=v\n",
       {Comment("c"), Group("g"), Key("k", "v")}},
      {"comment loses exactly one blank after ';'",
       ";x\n; x\n;  x\n;\n; \n",
       {Comment("x"), Comment("x"), Comment(" x"), Comment(""), Comment("")}},
      {"group name untrimmed, ended by the first ']' or the line end",
       "[ Spiel 1 ]\n[a]b]\n[open\n[]\n",
       {Group(" Spiel 1 "), Group("a"), Group("open"), Group("")}},
      {"key loses trailing blanks, value leading blanks but keeps trailing ones",
       "key \t=  \tvalue \t\n",
       {Key("key", "value \t")}},
      {"only the first '=' separates, ';' and '[' inside a value are text",
       "k=a=b;c[d]\n",
       {Key("k", "a=b;c[d]")}},
      {"empty key and empty value", "=\n= v\n", {Key("", ""), Key("", "v")}},
      {"line without '=' is a key with an empty value, whatever its line break",
       "[g]\r\nflag1\r\nflag2\nnext=1\rflag3\rlast=2\nflag4 \t",
       {Group("g"), Key("flag1", ""), Key("flag2", ""), Key("next", "1"), Key("flag3", ""),
        Key("last", "2"), Key("flag4", "")}},
      {"no BOM: ISO 8859-1 converted to UTF-8",
       "; K\xE4se\n[\xC4]\nk=\xFF\x80\n",
       {Comment("K\xC3\xA4se"), Group("\xC3\x84"), Key("k", "\xC3\xBF\xC2\x80")}},
      {"BOM: bytes kept as they are, invalid UTF-8 included",
       kBom + "; \xC3\n[\xFF\xFE]\nk=\xE2\x82\n",
       {Comment("\xC3"), Group("\xFF\xFE"), Key("k", "\xE2\x82")}},
      {"a second BOM is text of the first line", kBom + kBom + "x=1",
       {Key(kBom + "x", "1")}},
      {"two bytes of a BOM are ISO 8859-1", "\xEF\xBB", {Key("\xC3\xAF\xC2\xBB", "")}},
      {"NUL bytes are ordinary characters", "k=a\0b\n\0\n"s,
       {Key("k", "a\0b"s), Key("\0"s, "")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParsePreferences(c.bytes), c.entries);
  }
}

TEST(PreferencesFormat, WrittenFormOfEachKind) {
  // An empty key value is written as "flag = " and an empty comment as "; ", both ending in a
  // blank. The parser drops those blanks, so both lines read back as the same entries.
  EXPECT_EQ(FormatPreferences({}), kHeader);
  EXPECT_EQ(FormatPreferences({Group("Spiel 2"), Key("ProfileName", "Anna"), Comment("c"),
                               Key("flag", ""), Comment("")}),
            kHeader + "[Spiel 2]\r\nProfileName = Anna\r\n; c\r\nflag = \r\n; \r\n");
}

// The list holds room for the entries there are, not one per line break: a large file of
// empty lines and blanks must not cost dozens of bytes of memory per byte.
TEST(PreferencesParse, ReservesOnlyForLinesWithEntries) {
  // A little over a million line breaks, which hold no entry at all.
  const std::string blanks(1 << 20, '\n');
  const struct {
    const char* name;
    std::string bytes;
    size_t entries;
  } cases[] = {
      {"line breaks only, UTF-8", "\xEF\xBB\xBF" + blanks, 0},
      {"line breaks only, ISO 8859-1", blanks, 0},
      {"mixed breaks and blanks around two lines", blanks + "\r\n \t\r[G]\r" + blanks + "\tk=v\n\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PreferenceEntry> entries = ParsePreferences(c.bytes);
    EXPECT_EQ(entries.size(), c.entries);
    // An equal capacity means that the room was reserved from the number of entries. The last case
    // has more than two million line breaks and must still reserve just 2; with no entries the
    // capacity stays 0.
    EXPECT_EQ(entries.capacity(), c.entries);
  }
}

// One open-select-write-close cycle on a fixture file, compared byte for byte.
struct RewriteCase {
  const char* name;
  std::string before;
  // An empty name stands for the section before the first group.
  std::u16string group;
  std::u16string key;
  std::u16string value;
  // The complete file expected after closing, header included.
  std::string after;
};

TEST_F(PreferencesFileTest, RewritesByteExact) {
  // One write makes the whole file be written anew, so lines that were not addressed change their
  // form as well: "x=1" comes back as "x = 1" with a CR LF. In the normalising case "   k =   v  "
  // turns into "k = v  ", where the blanks before the key and around the '=' go but the two after
  // the value stay. The text behind a closing ']' is lost, and an old key keeps its place in its
  // section.
  const RewriteCase cases[] = {
      {"ISO 8859-1 comment comes back as UTF-8 after a BOM",
       "; K\xE4se\r\n[Spiel 1]\r\nProfileName=Bob\r\n", u"Spiel 2", u"ProfileName", u"Eve",
       kHeader + "; K\xC3\xA4se\r\n[Spiel 1]\r\nProfileName = Bob\r\n[Spiel 2]\r\n"
                 "ProfileName = Eve\r\n"},
      {"group and key found in any ASCII case; group keeps its case, key takes the caller's",
       "[sPIEL 1]\r\nprofilename=Old\r\n", u"Spiel 1", u"ProfileName", u"New",
       kHeader + "[sPIEL 1]\r\nProfileName = New\r\n"},
      {"key inserted after the group's last line, before the next group",
       "[A]\nx=1\n;c\n[B]\ny=2\n", u"a", u"z", u"3",
       kHeader + "[A]\r\nx = 1\r\n; c\r\nz = 3\r\n[B]\r\ny = 2\r\n"},
      {"missing group appended at the end", "[A]\nx=1\n", u"C", u"k", u"v",
       kHeader + "[A]\r\nx = 1\r\n[C]\r\nk = v\r\n"},
      {"comments normalised, empty lines and indentation dropped, trailing value blanks kept",
       "\n\n  ;one\n;  two\n\t[A] trailing\n   k =   v  \n\n", u"A", u"n", u"1",
       kHeader + "; one\r\n;  two\r\n[A]\r\nk = v  \r\nn = 1\r\n"},
      {"group with blanks inside the brackets does not match",
       "[ Spiel 1 ]\nProfileName=Old\n", u"Spiel 1", u"ProfileName", u"New",
       kHeader + "[ Spiel 1 ]\r\nProfileName = Old\r\n[Spiel 1]\r\nProfileName = New\r\n"},
      {"group line without ']' matches up to its end", "[Spiel 1\nProfileName=Old\n",
       u"Spiel 1", u"ProfileName", u"New", kHeader + "[Spiel 1]\r\nProfileName = New\r\n"},
      {"only the first of duplicated groups is addressed", "[A]\nk=1\n[a]\nk=2\n", u"A", u"k",
       u"3", kHeader + "[A]\r\nk = 3\r\n[a]\r\nk = 2\r\n"},
      {"the section without a group gets keys before the first group", "k=0\n[A]\nk=1\n", u"",
       u"j", u"2", kHeader + "k = 0\r\nj = 2\r\n[A]\r\nk = 1\r\n"},
      {"a list that begins with a group gets ungrouped keys at its very start", "[A]\nk=1\n",
       u"", u"j", u"2", kHeader + "j = 2\r\n[A]\r\nk = 1\r\n"},
      {"lone LF and lone CR lines without '=' keep their own empty values",
       "[A]\nflag\nk=1\rmark\rz=2", u"A", u"k", u"9",
       kHeader + "[A]\r\nflag = \r\nk = 9\r\nmark = \r\nz = 2\r\n"},
      {"invalid UTF-8 after a BOM goes back unchanged where not rewritten",
       kBom + "[\xFF]\r\nk = \xC3\x28\r\n; \xE2\x82\r\n", u"B", u"k", u"v",
       kBom + "\r\n[\xFF]\r\nk = \xC3\x28\r\n; \xE2\x82\r\n[B]\r\nk = v\r\n"},
      {"UTF-16 values are stored as UTF-8", "", u"Sp\u00E4\u00DF", u"ProfileName",
       u"J\u00F6rg \U0001F600", kHeader + "[Sp\xC3\xA4\xC3\x9F]\r\nProfileName = J\xC3\xB6rg "
                                          "\xF0\x9F\x98\x80\r\n"},
      {"a value with a NUL byte survives", "[A]\nk=a\0b\n"s, u"B", u"x",
       u"y", kHeader + "[A]\r\nk = a\0b\r\n[B]\r\nx = y\r\n"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(kNativePath, c.before);
    ASSERT_TRUE(OpenPreferences(kPath));
    // With the read-only flag set, closing would leave the file as it was and the comparison below
    // would fail for a reason that is hard to see.
    EXPECT_FALSE(PreferencesState.readOnlyFlag);
    // The result is not checked because some cases name a group that is missing. The write that
    // follows then creates it.
    SelectGroup(c.group);
    WriteString(c.key, c.value);
    // The file is compared after closing, since the changes are held in memory until then.
    ClosePreferences();
    EXPECT_EQ(ReadBytes(kNativePath), c.after);
  }
}

// One lookup in a given file, with the expected results of both SelectGroup and ReadString.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::u16string group;
  // What SelectGroup has to return. Where it is false, the value below is the default.
  bool selected;
  std::u16string key;
  std::u16string value;  // the default passed is u"-"
};

TEST_F(PreferencesFileTest, ReadsValuesTrimmedAndDefaultsOtherwise) {
  // ReadString trims more than the parser: the entry for "k = \t v a l \t " still ends in blanks,
  // and the lookup removes them. Names match in any case for ASCII letters alone, so a group
  // stored with a capital umlaut is not found by its small form.
  const ReadCase cases[] = {
      {"blanks and tabs around the value removed", "[A]\nk = \t v a l \t \n", u"A", true, u"k",
       u"v a l"},
      {"key matched in any ASCII case", "[A]\nPROFILENAME=x\n", u"a", true, u"ProfileName",
       u"x"},
      {"non-ASCII letters must match exactly", "\xEF\xBB\xBF[\xC3\x84]\nk=x\n", u"\u00E4",
       false, u"k", u"-"},
      {"keys before the first group are invisible to named groups", "k=top\n[A]\nj=1\n", u"A",
       true, u"k", u"-"},
      {"keys before the first group are the unnamed section", "k=top\n[A]\nk=1\n", u"", true,
       u"k", u"top"},
      {"a missing group reads the default", "[A]\nk=1\n", u"B", false, u"k", u"-"},
      {"a key of the next group is not in this section", "[A]\n[B]\nk=1\n", u"A", true, u"k",
       u"-"},
      {"comments are skipped", "[A]\n;k=1\nk=2\n", u"A", true, u"k", u"2"},
      {"the first of duplicated keys counts", "[A]\nk=1\nk=2\n", u"A", true, u"k", u"1"},
      {"the first of duplicated groups counts", "[A]\nk=1\n[A]\nk=2\n", u"A", true, u"k", u"1"},
      {"ISO 8859-1 value read as UTF-16", "[A]\nk=J\xF6rg\n", u"A", true, u"k", u"J\u00F6rg"},
      {"invalid UTF-8 read as U+FFFD", "\xEF\xBB\xBF[A]\nk=\xFF!\n", u"A", true, u"k",
       u"\uFFFD!"},
      {"empty value is read as empty, not as the default", "[A]\nflag\n", u"A", true, u"flag",
       u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(kNativePath, c.bytes);
    ASSERT_TRUE(OpenPreferences(kPath));
    EXPECT_EQ(SelectGroup(c.group), c.selected);
    // The default "-" is not a value in any of the files, so a default can be told from a stored
    // value and from an empty one.
    EXPECT_EQ(ReadString(c.key, u"-"), c.value);
    ClosePreferences();
    // Holds for the ISO 8859-1 input too: without a write the file gets neither a BOM nor CR LF
    // line ends.
    EXPECT_EQ(ReadBytes(kNativePath), c.bytes) << "a file without writes is not touched";
  }
}

TEST_F(PreferencesFileTest, PendingGroupHidesReadsUntilAWriteCreatesIt) {
  WriteBytes(kNativePath, "[A]\nk=1\n");
  ASSERT_TRUE(OpenPreferences(kPath));
  ASSERT_TRUE(SelectGroup(u"A"));
  // B does not exist yet. The failed select only notes the name as pending, and nothing is added
  // to the list.
  EXPECT_FALSE(SelectGroup(u"B"));
  EXPECT_EQ(PreferencesState.currentGroup, 0u) << "a failed select leaves the current group";
  EXPECT_EQ(ReadString(u"k", u"d"), u"d") << "while pending, reads give the default";
  // This write adds [B] at the end of the list and puts the key there, which makes B the selected
  // group and ends the pending state. The k = 1 in A stays untouched, as the read from A below
  // shows.
  WriteString(u"k", u"2");
  EXPECT_EQ(ReadString(u"k", u"d"), u"2");
  EXPECT_FALSE(PreferencesState.pendingGroup);
  EXPECT_TRUE(SelectGroup(u"a"));
  EXPECT_EQ(ReadString(u"k"), u"1");
  // C becomes pending but gets no write before the next select, so it must not appear in the file
  // at the end.
  EXPECT_FALSE(SelectGroup(u"C"));
  EXPECT_TRUE(SelectGroup(u"")) << "selecting drops the pending group";
  // Without a second argument the value is empty. The key belongs to the unnamed section and so
  // lands before [A], at the very start of the list.
  WriteString(u"top");
  ClosePreferences();
  EXPECT_EQ(ReadBytes(kNativePath), kHeader + "top = \r\n[A]\r\nk = 1\r\n[B]\r\nk = 2\r\n");
}

TEST_F(PreferencesFileTest, NothingOpenMeansDefaultsAndNoEffect) {
  // With nothing open even the unnamed section cannot be selected, whereas a missing file that was
  // opened does offer it.
  EXPECT_FALSE(SelectGroup(u""));
  EXPECT_FALSE(SelectGroup(u"A"));
  EXPECT_EQ(ReadString(u"k", u"d"), u"d");
  WriteString(u"k", u"v");
  ClosePreferences();
  // The fixture makes the "Data" folder empty, so anything found in it would come from the calls
  // above.
  EXPECT_TRUE(fs::is_empty("Data"));
  EXPECT_FALSE(PreferencesState.writtenFlag);
}

TEST_F(PreferencesFileTest, MissingFileIsCreatedOnCloseOnlyWhenWritten) {
  // A missing file gives false, but the session is still usable: the list is empty and createPath
  // is set, so that closing can create the file later.
  EXPECT_FALSE(OpenPreferences(kPath));
  ASSERT_TRUE(PreferencesState.createPath);
  EXPECT_TRUE(PreferencesState.entries.empty());
  EXPECT_TRUE(SelectGroup(u""));
  EXPECT_FALSE(SelectGroup(u"A"));
  ClosePreferences();
  EXPECT_FALSE(fs::exists(kNativePath)) << "nothing written: nothing created";

  // The first round created nothing, so opening fails in the same way again. This time a write
  // follows, and closing has something to store.
  EXPECT_FALSE(OpenPreferences(kPath));
  SelectGroup(u"A");
  WriteString(u"k", u"v");
  ClosePreferences();
  EXPECT_EQ(ReadBytes(kNativePath), kHeader + "[A]\r\nk = v\r\n");
  // Closing leaves neither an open file nor a path to create, so a further close would have
  // nothing left to write.
  EXPECT_FALSE(IsGameFileOpen(PreferencesState.file));
  EXPECT_FALSE(PreferencesState.createPath);
}

// The entries of a file that was there after all were never read: closing creates a file only
// where none exists, and never replaces one with the new entries alone.
TEST_F(PreferencesFileTest, FileFoundOnCloseAfterAFailedOpenIsNeverReplaced) {
  const std::string other = "[A]\nk=1\n[B]\nk=2\n";
  EXPECT_FALSE(OpenPreferences(kPath));
  // The file appears between the failed open and the close, so its groups A and B are unknown to
  // the list in memory.
  WriteBytes(kNativePath, other);
  SelectGroup(u"C");
  WriteString(u"k", u"3");
  ClosePreferences();
  // The new [C] entry is given up in favour of the file that is there. Writing the list would have
  // lost A and B.
  EXPECT_EQ(ReadBytes(kNativePath), other);
  // A listing with this one name also shows that no temporary file stays behind.
  EXPECT_EQ(FolderListing("Data"), std::vector<std::string>{"Prefs.cfg"});
  EXPECT_FALSE(IsGameFileOpen(PreferencesState.file));
  EXPECT_FALSE(PreferencesState.createPath);
}

TEST_F(PreferencesFileTest, OpeningAnotherFileWritesTheOpenOne) {
  WriteBytes("Data/one.cfg", "[A]\n");
  WriteBytes("Data/two.cfg", "[B]\n");
  ASSERT_TRUE(OpenPreferences(u"Data\\one.cfg"));
  SelectGroup(u"A");
  WriteString(u"k", u"1");
  // Opening the second file first closes the first one, which writes its change. The written flag
  // must be cleared with it, or two.cfg would be rewritten on close although nothing in it
  // changed.
  ASSERT_TRUE(OpenPreferences(u"Data\\two.cfg"));
  EXPECT_FALSE(PreferencesState.writtenFlag);
  EXPECT_TRUE(SelectGroup(u"B"));
  EXPECT_FALSE(SelectGroup(u"A"));
  ClosePreferences();
  EXPECT_EQ(ReadBytes("Data/one.cfg"), kHeader + "[A]\r\nk = 1\r\n");
  // The lone LF and the missing BOM show that this file was read but not written.
  EXPECT_EQ(ReadBytes("Data/two.cfg"), "[B]\n");
}

TEST_F(PreferencesFileTest, FileLockedByAnotherWriterIsReadButNeverWritten) {
  const std::string before = "[A]\nk=1\n";
  WriteBytes(kNativePath, before);
  GameFile other;
  // Holds the file for writing, so OpenPreferences cannot get write access and has to fall back to
  // reading.
  ASSERT_TRUE(OpenGameFile(kPath, FileAccess::ReadWriteExclusive, other));

  ASSERT_TRUE(OpenPreferences(kPath));
  EXPECT_TRUE(PreferencesState.readOnlyFlag);
  EXPECT_TRUE(SelectGroup(u"A"));
  EXPECT_EQ(ReadString(u"k"), u"1");
  WriteString(u"k", u"2");
  EXPECT_EQ(ReadString(u"k"), u"2") << "writes are accepted in memory";
  ClosePreferences();
  EXPECT_EQ(ReadBytes(kNativePath), before);
  // The other writer has to let go before the second open, which is then expected to get write
  // access again. That session is left open and TearDown closes it.
  CloseGameFile(other);

  ASSERT_TRUE(OpenPreferences(kPath));
  EXPECT_FALSE(PreferencesState.readOnlyFlag) << "the lock went with the other writer";
}

TEST_F(PreferencesFileTest, FileTooLargeOpensEmptyAndIsNeverRewritten) {
  std::string big = "[A]\r\nk = 1\r\n";
  // One byte more than the limit. The padding goes onto the text above, so the file begins like an
  // ordinary one and its size is what sets it apart.
  big.resize(kMaxPreferencesBytes + 1, 'x');
  WriteBytes(kNativePath, big);
  // Opening succeeds although no entry was taken over. The read-only flag is what protects the
  // file here: without it, closing would replace the whole content with the one new entry.
  ASSERT_TRUE(OpenPreferences(kPath));
  EXPECT_TRUE(PreferencesState.entries.empty());
  EXPECT_TRUE(PreferencesState.readOnlyFlag);
  SelectGroup(u"A");
  WriteString(u"k", u"2");
  ClosePreferences();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a failure, and these
  // are very large.
  EXPECT_TRUE(ReadBytes(kNativePath) == big);
}

TEST_F(PreferencesFileTest, OneMegabyteLineIsKeptWhole) {
  const std::string value(1u << 20, 'v');
  WriteBytes(kNativePath, "[A]\nk=" + value + "\n");
  ASSERT_TRUE(OpenPreferences(kPath));
  SelectGroup(u"A");
  // The sizes are enough here; the content is compared through the file at the end.
  EXPECT_EQ(ReadString(u"k").size(), value.size());
  // The write goes to another group, so that the file is written anew while the long line is left
  // alone. The line thus passes through both reading and writing, and a fixed line buffer on
  // either way would cut it short.
  SelectGroup(u"B");
  WriteString(u"k", u"2");
  ClosePreferences();
  EXPECT_TRUE(ReadBytes(kNativePath) == kHeader + "[A]\r\nk = " + value + "\r\n[B]\r\nk = 2\r\n");
}

}  // namespace
