// A preferences file of groups, comments and key/value lines, read whole on open and written
// whole on close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

enum class EntryKind { Group, Comment, KeyValue };

// One parsed line. Strings are UTF-8 bytes exactly as read (invalid sequences included), so
// an entry that is not rewritten goes back to the file unchanged.
struct PreferenceEntry {
  EntryKind kind = EntryKind::KeyValue;
  std::string key;   // KeyValue only
  std::string text;  // the group name, the comment text or the value

  bool operator==(const PreferenceEntry&) const = default;
};

// currentGroup when reads and writes address the section before the first group.
inline constexpr size_t kNoGroup = static_cast<size_t>(-1);

// Files larger than this are not parsed: they open with no entries and are never rewritten.
inline constexpr size_t kMaxPreferencesBytes = size_t{16} << 20;

// The open preferences file; every field empty when none is open. Cleared at start-up by its
// initialiser, emptied by ClosePreferences.
struct PreferencesStateRecord {
  GameFile file;
  std::optional<std::u16string> createPath;  // kept when every open attempt failed
  bool writtenFlag = false;
  bool readOnlyFlag = false;
  std::vector<PreferenceEntry> entries;
  size_t currentGroup = kNoGroup;            // index of a Group entry in entries
  std::optional<std::string> pendingGroup;   // UTF-8 name of a group not found yet
};

extern PreferencesStateRecord PreferencesState;

// Closes any open preferences file, then opens the existing file at path: for writing with an
// exclusive lock if possible, else for reading only (readOnlyFlag). True when opened either
// way; false when it could not be opened at all, in which case the file counts as open
// anyway with no entries and ClosePreferences creates it if something was written.
bool OpenPreferences(std::u16string_view path);

// Selects the group for the next reads and writes; empty selects the section without a
// group. False when the group does not exist (the next write then creates it) or no
// preferences file is open.
bool SelectGroup(std::u16string_view name);

// The value of key in the current section without surrounding blanks and tabs, or
// defaultValue when it is absent, a group is pending or no preferences file is open.
std::u16string ReadString(std::u16string_view key, std::u16string_view defaultValue = {});

// Sets key in the current section to value, adding the key after the section's last entry
// (and first the pending group at the end) when missing. Kept in memory until closing.
void WriteString(std::u16string_view key, std::u16string_view value = {});

// Writes the open preferences file if anything was written, then closes it.
void ClosePreferences();

// The entries of a file's bytes: the BOM decides UTF-8, otherwise ISO 8859-1 is converted.
std::vector<PreferenceEntry> ParsePreferences(std::string_view fileBytes);

// The bytes written for entries: BOM, CR LF, then each entry's line followed by CR LF.
std::string FormatPreferences(const std::vector<PreferenceEntry>& entries);
