// Preferences file over arbitrary bytes: open, read every group and key, write one value,
// close; the written file must parse back to exactly the entries held before closing, reading
// alone must never change the file, and the written form must be a fixed point.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "profiles/preferences_file.h"

namespace {

namespace fs = std::filesystem;

std::string folderForRuns;

void RemoveFolderForRuns() {
  std::error_code ignored;
  fs::remove_all(folderForRuns, ignored);
}

const std::string& FolderForRuns() {
  if (folderForRuns.empty()) {
    // A folder no one else has: created anew, never one that exists already.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && folderForRuns.empty(); ++attempt) {
      const fs::path folder =
          fs::temp_directory_path() / ("lumora-prefs-fuzz-" + std::to_string(random()));
      std::error_code error;
      if (fs::create_directory(folder, error)) folderForRuns = folder.string();
    }
    if (folderForRuns.empty()) std::abort();
    std::atexit(RemoveFolderForRuns);
  }
  return folderForRuns;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxPreferencesBytes) return 0;  // opens without entries by design
  const std::string native = FolderForRuns() + "/Profiles.cfg";
  const std::u16string path = Utf8ToUtf16(native);
  WriteBytes(native, data, size);
  const std::string original(reinterpret_cast<const char*>(data), size);

  // Reading every group and key changes neither the entries nor the file.
  Check(OpenPreferences(path));
  Check(!PreferencesState.readOnlyFlag);
  const std::vector<PreferenceEntry> parsed = PreferencesState.entries;
  Check(parsed == ParsePreferences(original));
  std::vector<std::u16string> groups{u""};
  std::vector<std::u16string> keys;
  for (const auto& entry : parsed) {
    if (entry.kind == EntryKind::Group) groups.push_back(Utf8ToUtf16(entry.text));
    if (entry.kind == EntryKind::KeyValue) keys.push_back(Utf8ToUtf16(entry.key));
  }
  for (const auto& group : groups) {
    SelectGroup(group);
    for (const auto& key : keys) ReadString(key, u"-");
  }
  Check(PreferencesState.entries == parsed);
  ClosePreferences();
  Check(ReadBytes(native) == original);

  // One write: the group and the key are picked by the first bytes, among those of the file
  // and new ones, so that rewrites, insertions and appended groups all occur.
  Check(OpenPreferences(path));
  const uint8_t groupPick = size > 0 ? data[0] : 0;
  const uint8_t keyPick = size > 1 ? data[1] : 0;
  SelectGroup(groupPick % (groups.size() + 1) < groups.size()
                  ? groups[groupPick % (groups.size() + 1)]
                  : std::u16string(u"Spiel 2"));
  const std::u16string key = !keys.empty() && keyPick % 2 == 0 ? keys[keyPick % keys.size()]
                                                               : std::u16string(u"ProfileName");
  WriteString(key, u"Fuzzy \u00E4 name");
  Check(ReadString(key, u"-") == u"Fuzzy \u00E4 name");
  const std::vector<PreferenceEntry> expected = PreferencesState.entries;
  ClosePreferences();

  const std::string written = ReadBytes(native);
  Check(written == FormatPreferences(expected));
  Check(ParsePreferences(written) == expected);

  // The written form is a fixed point: opening and closing it again changes no byte.
  Check(FormatPreferences(ParsePreferences(written)) == written);
  Check(OpenPreferences(path));
  Check(PreferencesState.entries == expected);
  ClosePreferences();
  Check(ReadBytes(native) == written);
  return 0;
}
