// The preferences file: parsing into entries, group and key lookup, and the written form.
#include "profiles/preferences_file.h"

#include <algorithm>
#include <new>

PreferencesStateRecord PreferencesState;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCommentLead = "; ";
constexpr std::string_view kKeyValueSeparator = " = ";
constexpr char kCommentMark = ';';
constexpr char kGroupOpen = '[';
constexpr char kGroupClose = ']';
constexpr char kAssign = '=';
constexpr unsigned char kFirstNonAscii = 0x80;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Group names and keys: equal bytes, except that ASCII letters match in either case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  const size_t high = static_cast<size_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= kFirstNonAscii;
  }));
  std::string text;
  text.reserve(bytes.size() + high);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < kFirstNonAscii) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 + (b >> 6));
      text += static_cast<char>(0x80 + (b & 0x3F));
    }
  }
  return text;
}

// One line (without its line break, leading blanks already skipped, not empty) as an entry.
PreferenceEntry ParseLine(std::string_view line) {
  if (line.front() == kCommentMark) {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return PreferenceEntry{EntryKind::Comment, {}, std::string(line)};
  }
  if (line.front() == kGroupOpen) {
    line.remove_prefix(1);
    return PreferenceEntry{EntryKind::Group, {}, std::string(line.substr(0, line.find(kGroupClose)))};
  }
  const size_t assign = line.find(kAssign);
  // A line without "=" is a key with an empty value, whatever its line break: the next line
  // never becomes its value.
  if (assign == std::string_view::npos) return PreferenceEntry{EntryKind::KeyValue, std::string(TrimEnd(line)), {}};
  return PreferenceEntry{EntryKind::KeyValue, std::string(TrimEnd(line.substr(0, assign))),
                         std::string(TrimStart(line.substr(assign + 1)))};
}

// Calls take(line) for every line that holds more than blanks: leading blanks skipped, without
// its line break. Empty lines give no entry.
template <class Take>
void ForEachLine(std::string_view text, Take take) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && (IsLineBreak(text[i]) || IsBlank(text[i]))) ++i;
    if (i >= n) break;
    size_t end = i;
    while (end < n && !IsLineBreak(text[end])) ++end;
    take(text.substr(i, end - i));
    i = end;
  }
}

void ParseText(std::string_view text, std::vector<PreferenceEntry>& entries) {
  // One allocation for the whole list, of the entries there will be: a file of empty lines
  // needs none.
  size_t count = 0;
  ForEachLine(text, [&count](std::string_view) { ++count; });
  entries.reserve(entries.size() + count);
  ForEachLine(text, [&entries](std::string_view line) { entries.push_back(ParseLine(line)); });
}

bool IsOpen() { return IsGameFileOpen(PreferencesState.file) || PreferencesState.createPath; }

// The first entry of the current section and the index one past its last entry.
size_t SectionStart() {
  return PreferencesState.currentGroup == kNoGroup ? 0 : PreferencesState.currentGroup + 1;
}

size_t SectionEnd() {
  const auto& entries = PreferencesState.entries;
  size_t i = SectionStart();
  while (i < entries.size() && entries[i].kind != EntryKind::Group) ++i;
  return i;
}

// Index of the key's entry in the current section, or the section's end when absent.
size_t FindKey(std::string_view key, size_t sectionEnd) {
  const auto& entries = PreferencesState.entries;
  for (size_t i = SectionStart(); i < sectionEnd; ++i)
    if (entries[i].kind == EntryKind::KeyValue && SameName(entries[i].key, key)) return i;
  return sectionEnd;
}

// Reads the held file into entries. A file that cannot be read whole (too large, a read
// error, memory exhausted) gives no entries and is marked read-only, so that a save can never
// replace it with just the one new entry.
void LoadEntries() {
  std::vector<uint8_t> bytes;
  if (ReadGameFile(PreferencesState.file, bytes, kMaxPreferencesBytes) != ReadResult::Ok) {
    PreferencesState.readOnlyFlag = true;
    return;
  }
  try {
    PreferencesState.entries = ParsePreferences(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const std::bad_alloc&) {
    PreferencesState.entries.clear();
    PreferencesState.readOnlyFlag = true;
  }
}

void WriteEntries() {
  try {
    ReplaceGameFileContents(PreferencesState.file, FormatPreferences(PreferencesState.entries));
  } catch (const std::bad_alloc&) {
    // The old file stays as it was.
  }
}

}  // namespace

std::vector<PreferenceEntry> ParsePreferences(std::string_view fileBytes) {
  std::vector<PreferenceEntry> entries;
  if (fileBytes.size() >= kByteOrderMark.size() && fileBytes.starts_with(kByteOrderMark)) {
    ParseText(fileBytes.substr(kByteOrderMark.size()), entries);
  } else {
    ParseText(Latin1ToUtf8(fileBytes), entries);
  }
  return entries;
}

std::string FormatPreferences(const std::vector<PreferenceEntry>& entries) {
  size_t size = kByteOrderMark.size() + kLineEnd.size();
  for (const auto& entry : entries)
    size += entry.key.size() + entry.text.size() + kKeyValueSeparator.size() + kLineEnd.size();
  std::string out;
  out.reserve(size);
  out += kByteOrderMark;
  out += kLineEnd;
  for (const auto& entry : entries) {
    switch (entry.kind) {
      case EntryKind::Group:
        out += kGroupOpen;
        out += entry.text;
        out += kGroupClose;
        break;
      case EntryKind::Comment:
        out += kCommentLead;
        out += entry.text;
        break;
      case EntryKind::KeyValue:
        out += entry.key;
        out += kKeyValueSeparator;
        out += entry.text;
        break;
    }
    out += kLineEnd;
  }
  return out;
}

bool OpenPreferences(std::u16string_view path) {
  ClosePreferences();
  PreferencesState.readOnlyFlag = false;
  GameFile& file = PreferencesState.file;
  if (!OpenGameFile(path, FileAccess::ReadWriteExclusive, file)) {
    PreferencesState.readOnlyFlag = true;
    // Reading with or without letting others write is the same open on this system.
    if (!OpenGameFile(path, FileAccess::ReadShared, file)) {
      try {
        PreferencesState.createPath = std::u16string(path);
      } catch (const std::bad_alloc&) {
      }
      return false;
    }
  }
  LoadEntries();
  return true;
}

bool SelectGroup(std::u16string_view name) {
  PreferencesState.pendingGroup.reset();
  if (!IsOpen()) return false;
  if (name.empty()) {
    PreferencesState.currentGroup = kNoGroup;
    return true;
  }
  try {
    std::string wanted = Utf16ToUtf8(name);
    const auto& entries = PreferencesState.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].kind == EntryKind::Group && SameName(entries[i].text, wanted)) {
        PreferencesState.currentGroup = i;
        return true;
      }
    }
    PreferencesState.pendingGroup = std::move(wanted);
  } catch (const std::bad_alloc&) {
  }
  return false;
}

std::u16string ReadString(std::u16string_view key, std::u16string_view defaultValue) {
  if (!IsOpen() || PreferencesState.pendingGroup) return std::u16string(defaultValue);
  try {
    const size_t end = SectionEnd();
    const size_t found = FindKey(Utf16ToUtf8(key), end);
    if (found != end)
      return Utf8ToUtf16(TrimEnd(TrimStart(PreferencesState.entries[found].text)));
  } catch (const std::bad_alloc&) {
  }
  return std::u16string(defaultValue);
}

void WriteString(std::u16string_view key, std::u16string_view value) {
  if (!IsOpen()) return;
  auto& state = PreferencesState;
  try {
    std::string key8 = Utf16ToUtf8(key);
    std::string value8 = Utf16ToUtf8(value);
    // Room for the pending group and the new key up front: past this point nothing throws,
    // so a write is either made whole or not at all.
    if (state.entries.capacity() < state.entries.size() + 2)
      state.entries.reserve(std::max(state.entries.size() + 2, state.entries.size() * 2));
    if (state.pendingGroup) {
      state.entries.push_back(PreferenceEntry{EntryKind::Group, {}, std::move(*state.pendingGroup)});
      state.currentGroup = state.entries.size() - 1;
      state.pendingGroup.reset();
    }
    const size_t end = SectionEnd();
    const size_t found = FindKey(key8, end);
    if (found != end) {
      state.entries[found].key = std::move(key8);
      state.entries[found].text = std::move(value8);
    } else {
      state.entries.insert(state.entries.begin() + static_cast<std::ptrdiff_t>(end),
                           PreferenceEntry{EntryKind::KeyValue, std::move(key8), std::move(value8)});
    }
    state.writtenFlag = true;
  } catch (const std::bad_alloc&) {
  }
}

void ClosePreferences() {
  auto& state = PreferencesState;
  if (!IsOpen()) return;
  if (state.writtenFlag) {
    if (IsGameFileOpen(state.file)) {
      if (!state.readOnlyFlag) WriteEntries();
    } else if (state.createPath && CreateGameFile(*state.createPath, state.file)) {
      // Only where no file exists: the open may have failed for a file that is there (memory
      // ran short, too many files open), and its other entries were never read.
      WriteEntries();
    }
  }
  CloseGameFile(state.file);
  state = PreferencesStateRecord{};
}
