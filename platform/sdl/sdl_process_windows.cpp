// The process's start on Windows. The portable game runs where it was started (Explorer starts
// it in its own folder, so its saves lie beside it). The installed game (a file "installed.txt"
// beside the exe, put there by the installer) writes nothing under Program Files: its working
// folder is the player's own, %APPDATA%\Lumora Veydrin, and the files it ships (the music) are
// read from the install folder.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/files.h"
#include "platform/message.h"
#include "platform/process.h"

namespace {

constexpr wchar_t kInstalledMarker[] = L"installed.txt";
constexpr wchar_t kPlayerFolderName[] = L"Lumora Veydrin";
// The folder the working folder must hold for the game's files.
constexpr wchar_t kDataFolder[] = L"Data";

std::wstring ExeFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A full path: a drive letter and a root, or a network share.
bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         path.starts_with(L"\\\\");
}

// The player's roaming application data: %APPDATA% where it is set to a full path (a player or
// an administrator may point it elsewhere), else the profile's own known folder.
std::wstring RoamingAppData() {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size()));
  if (length > 0 && length < value.size()) {
    value.resize(length);
    if (IsAbsolute(value)) return value;
  }
  PWSTR known = nullptr;
  std::wstring folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &known) == S_OK)
    folder = known;
  CoTaskMemFree(known);
  return folder;
}

// Makes the folder and any missing folders above it; true when it is a folder now.
bool MakeFolders(const std::wstring& path) {
  if (IsFolder(path)) return true;
  const size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 2 && !MakeFolders(path.substr(0, slash))) return false;
  return CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path);
}

std::u16string AsGameText(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

[[nodiscard]] bool Refuse(std::u16string_view why, const std::wstring& path) {
  std::u16string text(why);
  text += u": ";
  text += AsGameText(path);
  ShowMessage(u"Lumora", text);
  return false;
}

}  // namespace

bool PrepareProcess() {
  const std::wstring exeFolder = ExeFolder();
  if (exeFolder.empty() || !IsFile(exeFolder + L"\\" + kInstalledMarker)) return true;

  const std::wstring appData = RoamingAppData();
  if (appData.empty())
    return Refuse(u"Can't find the folder for saved games (APPDATA)", kPlayerFolderName);
  const std::wstring player = appData + L"\\" + kPlayerFolderName;
  if (!MakeFolders(player + L"\\" + kDataFolder))
    return Refuse(u"Can't create the folder for saved games", player + L"\\" + kDataFolder);
  if (!SetCurrentDirectoryW(player.c_str()))
    return Refuse(u"Can't use the folder for saved games", player);
  SetShippedFilesFolder(AsGameText(exeFolder));
  return true;
}
