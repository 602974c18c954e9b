// Files on Windows: whole-file reads and files held for a read-modify-replace cycle, the write
// lock kept by sharing modes, replaced crash-safely by renaming a flushed new file over the old.
// Every path goes to the wide (UTF-16) calls, so that any name the player's folders have works.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <new>
#include <string>

#include "platform/core/file_calls_windows.h"
#include "platform/core/files_system.h"

namespace {

// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;
// Largest piece handed to one write call.
constexpr DWORD kWriteChunk = 1u << 16;
// A temporary file is named ".<file name>.<id of its writer's process>-<serial>.tmp".
constexpr std::wstring_view kTemporarySuffix = L".tmp";
// Virus scanners, search indexers and backup tools open a file for a moment; a rename onto a
// file someone has open fails meanwhile, so it is tried this often over about a second.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMs = 50;

// The held file: others may read it and rename or remove it, but nobody else may write it.
constexpr DWORD kWriterSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
// A reader lets everyone do everything.
constexpr DWORD kReaderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(const GameFile& file) { return reinterpret_cast<HANDLE>(file.handle); }
intptr_t RecordOf(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

// The wide form of a game path: the same UTF-16 text, '/' and '\' both as '\'.
std::wstring WidePath(std::u16string_view path) {
  std::wstring wide(path.begin(), path.end());
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

std::u16string ToU16(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }

// The wide path a record names (kept in UTF-8 in the record).
std::wstring WideOf(const std::string& native) {
  const std::u16string text = Utf8ToUtf16(native);
  return std::wstring(text.begin(), text.end());
}

// True when the handle is of a file on a disk: not a directory, a console, a pipe or a device.
bool IsRegularFile(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Closes the handle with the thread's last error kept, so that callers see why they failed.
void CloseKeepingError(HANDLE handle) {
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  ::SetLastError(error);
}

// Opens an existing path and keeps it only if it is a regular file. Windows itself refuses to
// open a file with the read-only attribute for writing; Wine run by the superuser does not, so
// that is checked here too.
HANDLE OpenRegular(const std::wstring& path, bool forWriting) {
  HANDLE handle =
      forWriting ? filecalls::OpenForWriting(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                             kWriterSharing, OPEN_EXISTING)
                 : ::CreateFileW(path.c_str(), GENERIC_READ, kReaderSharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  if (!IsRegularFile(handle)) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (forWriting) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      ::CloseHandle(handle);
      ::SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  return handle;
}

bool SizeOf(HANDLE handle, unsigned long long& size) {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(handle, &value) || value.QuadPart < 0) return false;
  size = static_cast<unsigned long long>(value.QuadPart);
  return true;
}

// Reads `size` bytes from the start of the file; a file that shrinks meanwhile gives fewer.
ReadResult ReadHandle(HANDLE handle, size_t size, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return ReadResult::Error;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(done) >> 32);
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(handle, bytes.data() + done, piece, &n, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return ReadResult::Error;
    }
    if (n == 0) break;
    done += n;
  }
  bytes.resize(done);
  out = std::move(bytes);
  return ReadResult::Ok;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(kWriteChunk, bytes.size() - done));
    DWORD n = 0;
    if (!filecalls::Write(handle, bytes.data() + done, piece, &n)) return false;
    if (n == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += n;
  }
  return true;
}

bool SeekTo(HANDLE handle, unsigned long long offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
}

// Removes the file a handle opened with DELETE access is open on once its last handle closes.
bool MarkForRemoval(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

// True when both handles are open on the same file.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Removes the file `held` is open on, once its last handle closes, through a second handle
// on `path` that must be open on the same file. Our own handles do not carry DELETE access:
// while one that does is open, only programs that let others delete the file may open it,
// and most readers do not.
bool RemoveHeldFile(HANDLE held, const std::wstring& path) {
  HANDLE remover = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (remover == INVALID_HANDLE_VALUE) return false;
  const bool removed = SameFile(held, remover) && MarkForRemoval(remover);
  ::CloseHandle(remover);
  return removed;
}

size_t LastSeparator(std::wstring_view path) { return path.find_last_of(L"\\/"); }

std::wstring FolderOf(const std::wstring& path) {
  const size_t separator = LastSeparator(path);
  if (separator == std::wstring::npos) return L".";
  return path.substr(0, separator);
}

std::wstring NameOf(const std::wstring& path) {
  const size_t separator = LastSeparator(path);
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The stem of our temporary files for `path` in its folder: ".<file name>.".
std::wstring TemporaryStem(const std::wstring& path) { return L"." + NameOf(path) + L"."; }

// Makes a new, empty file next to `path` that no one else has opened. Others may read it but
// not write it, and it may be renamed (the replacement does that) while this handle stays
// open, which makes it the held file under the old name. GetLastError tells why it failed.
HANDLE CreateTemporary(const std::wstring& path, std::wstring& temporaryPath) {
  static unsigned serial = 0;
  const std::wstring stem = FolderOf(path) + L"\\" + TemporaryStem(path) +
                            std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryPath = stem + std::to_wstring(++serial) + std::wstring(kTemporarySuffix);
    HANDLE handle = filecalls::CreateReplacement(
        temporaryPath.c_str(), GENERIC_READ | GENERIC_WRITE, kWriterSharing);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// The id of the writer's process in the name of one of our temporary files for the file whose
// stem is given; 0 for any other name.
DWORD TemporaryOwner(std::wstring_view entry, std::wstring_view stem) {
  if (!entry.starts_with(stem) || !entry.ends_with(kTemporarySuffix)) return 0;
  entry.remove_prefix(stem.size());
  entry.remove_suffix(kTemporarySuffix.size());
  const size_t dash = entry.find(L'-');
  if (dash == std::wstring_view::npos || dash == 0 || dash + 1 == entry.size()) return 0;
  const auto digits = [](std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  };
  if (!digits(entry.substr(0, dash)) || !digits(entry.substr(dash + 1))) return 0;
  std::string ascii(entry.begin(), entry.begin() + static_cast<ptrdiff_t>(dash));
  DWORD id = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), id);
  if (error != std::errc() || end != ascii.data() + ascii.size() || id == 0) return 0;
  return id;
}

// False only when no process with this id runs; one we may not look at still runs.
bool ProcessRuns(DWORD id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool runs = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return runs;
}

// Removes the temporary files that saves of `path` left behind when their process was killed
// before the rename. A file is removed only when its writer's process is gone and nobody has
// it open: the writer holds its temporary file open from creation to the rename, so a file
// that opens without sharing belongs to no save under way.
void RemoveAbandonedTemporaries(const std::wstring& path) {
  const DWORD errorBefore = ::GetLastError();
  try {
    const std::wstring folder = FolderOf(path);
    const std::wstring stem = TemporaryStem(path);
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      ::SetLastError(errorBefore);
      return;
    }
    do {
      if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        continue;
      const DWORD owner = TemporaryOwner(entry.cFileName, stem);
      if (owner == 0 || ProcessRuns(owner)) continue;
      const std::wstring temporary = folder + L"\\" + entry.cFileName;
      HANDLE handle = ::CreateFileW(temporary.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle == INVALID_HANDLE_VALUE) continue;
      if (IsRegularFile(handle)) MarkForRemoval(handle);
      ::CloseHandle(handle);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  } catch (const std::bad_alloc&) {
    // Left for a later save.
  }
  ::SetLastError(errorBefore);
}

// A new file cannot be made in the folder, though the file itself may be writable.
bool FolderRefusesNewFiles(DWORD error) { return error == ERROR_ACCESS_DENIED; }

// Another program has the file open for a moment.
bool IsBusy(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// Writes the new contents over the held file from its start, cuts it at their end and flushes
// it. Unlike the replacement, a failure half-way leaves a damaged file, so this serves only
// where the folder refuses the replacement's new file. The room for longer contents is
// claimed first, so that a full disk refuses the save before the old contents are touched.
bool RewriteInPlace(HANDLE handle, std::string_view bytes, unsigned long long oldSize) {
  const unsigned long long newSize = bytes.size();
  if (newSize > oldSize) {
    if (!SeekTo(handle, newSize) || !::SetEndOfFile(handle)) {
      const DWORD error = ::GetLastError();
      if (SeekTo(handle, oldSize)) ::SetEndOfFile(handle);
      ::SetLastError(error);
      return false;
    }
  }
  return SeekTo(handle, 0) && WriteAll(handle, bytes) && filecalls::Truncate(handle, newSize) &&
         filecalls::Sync(handle);
}

// The path a record keeps for an open file: the file's own path with links and junctions
// resolved, so that a replacement lands on the file and leaves a link in place. False when
// that path cannot be kept exactly (a name with an unpaired surrogate would come back as
// another name) or memory is short.
bool RecordPath(HANDLE handle, const std::wstring& opened, std::string& native) {
  try {
    std::wstring path = opened;
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) break;
      if (n < buffer.size()) {
        path.assign(buffer.data(), n);
        break;
      }
      buffer.assign(n + 1, L'\0');
    }
    native = Utf16ToUtf8(ToU16(path));
    return WideOf(native) == path;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool WidePathOf(std::u16string_view path, std::wstring& wide) {
  try {
    wide = WidePath(path);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Opens the held file at its recorded path for writing again, after the lock was let go for a
// rename that did not happen.
HANDLE ReopenForWriting(const std::wstring& path) { return OpenRegular(path, true); }

}  // namespace

ReadResult core::ReadWholeSystemFile(std::u16string_view path, std::vector<uint8_t>& out,
                                      size_t maxBytes) {
  out.clear();
  std::wstring wide;
  if (!WidePathOf(path, wide)) return ReadResult::Error;
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kReaderSharing, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReadResult::Missing;
    // A folder does not open without backup semantics.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return ReadResult::NotARegularFile;
    return ReadResult::Error;
  }
  if (!IsRegularFile(handle)) {
    ::CloseHandle(handle);
    return ReadResult::NotARegularFile;
  }
  unsigned long long size = 0;
  if (!SizeOf(handle, size)) {
    ::CloseHandle(handle);
    return ReadResult::Error;
  }
  if (size > maxBytes) {
    ::CloseHandle(handle);
    return ReadResult::TooLarge;
  }
  const ReadResult result = ReadHandle(handle, static_cast<size_t>(size), out);
  ::CloseHandle(handle);
  return result;
}

bool IsGameFileOpen(const GameFile& file) { return file.handle != -1; }

bool OpenGameFile(std::u16string_view path, FileAccess access, GameFile& file) {
  CloseGameFile(file);
  std::wstring wide;
  if (!WidePathOf(path, wide)) return false;
  const bool forWriting = access == FileAccess::ReadWriteExclusive;
  HANDLE handle = OpenRegular(wide, forWriting);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::string native;
  if (!RecordPath(handle, wide, native)) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  file = GameFile{RecordOf(handle), forWriting, false, std::move(native)};
  return true;
}

bool CreateGameFile(std::u16string_view path, GameFile& file) {
  CloseGameFile(file);
  std::wstring wide;
  if (!WidePathOf(path, wide)) return false;
  HANDLE handle = filecalls::OpenForWriting(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            kWriterSharing, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::string native;
  if (!IsRegularFile(handle)) {
    // A device name ("NUL") opens without making anything.
    CloseKeepingError(handle);
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!RecordPath(handle, wide, native)) {
    RemoveHeldFile(handle, wide);
    ::CloseHandle(handle);
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  file = GameFile{RecordOf(handle), true, true, std::move(native)};
  return true;
}

ReadResult ReadGameFile(const GameFile& file, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  if (!IsGameFileOpen(file)) return ReadResult::Missing;
  unsigned long long size = 0;
  if (!SizeOf(HandleOf(file), size)) return ReadResult::Error;
  if (size > maxBytes) return ReadResult::TooLarge;
  return ReadHandle(HandleOf(file), static_cast<size_t>(size), out);
}

bool ReplaceGameFileContents(GameFile& file, std::string_view bytes) {
  if (!IsGameFileOpen(file) || !file.forWriting) return false;
  HANDLE held = HandleOf(file);
  unsigned long long oldSize = 0;
  FILE_BASIC_INFO oldInfo{};
  if (!SizeOf(held, oldSize) ||
      !::GetFileInformationByHandleEx(held, FileBasicInfo, &oldInfo, sizeof oldInfo))
    return false;

  // Every string is made before the new file exists: running out of memory later would leave
  // it behind.
  std::wstring target;
  std::wstring temporaryPath;
  HANDLE fresh = INVALID_HANDLE_VALUE;
  try {
    target = WideOf(file.nativePath);
    RemoveAbandonedTemporaries(target);
    fresh = CreateTemporary(target, temporaryPath);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (fresh == INVALID_HANDLE_VALUE) {
    if (!FolderRefusesNewFiles(::GetLastError())) return false;
    if (!RewriteInPlace(held, bytes, oldSize)) return false;
    file.created = false;
    return true;
  }

  // The new file takes the old one's attributes and creation time, so that it looks like the
  // same file; where the system refuses, that is harmless.
  FILE_BASIC_INFO newInfo{};
  newInfo.CreationTime = oldInfo.CreationTime;
  newInfo.FileAttributes = oldInfo.FileAttributes == 0 ? FILE_ATTRIBUTE_NORMAL
                                                       : oldInfo.FileAttributes;
  ::SetFileInformationByHandle(fresh, FileBasicInfo, &newInfo, sizeof newInfo);

  bool ok = WriteAll(fresh, bytes) && filecalls::Sync(fresh);
  // A file cannot be renamed over one that is open, not even by ourselves: the held handle is
  // let go just for the rename, and taken again while waiting for another program to let go.
  // The new file stays open throughout, so the name is guarded again the moment it is renamed.
  for (int attempt = 0; ok && attempt < kReplaceAttempts; ++attempt) {
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    if (filecalls::Replace(temporaryPath.c_str(), target.c_str())) break;
    const DWORD error = ::GetLastError();
    if (!IsBusy(error) || attempt + 1 == kReplaceAttempts) {
      ok = false;
      break;
    }
    held = ReopenForWriting(target);
    ::Sleep(kReplacePauseMs);
  }
  if (!ok) {
    const DWORD error = ::GetLastError();
    RemoveHeldFile(fresh, temporaryPath);
    ::CloseHandle(fresh);
    if (held == INVALID_HANDLE_VALUE) held = ReopenForWriting(target);
    if (held == INVALID_HANDLE_VALUE) {
      // Someone else took the file while it was let go: it is theirs now.
      file = GameFile{};
    } else {
      file.handle = RecordOf(held);
    }
    ::SetLastError(error);
    return false;
  }
  file.handle = RecordOf(fresh);
  file.created = false;
  return true;
}

void CloseGameFile(GameFile& file) {
  if (IsGameFileOpen(file)) {
    HANDLE handle = HandleOf(file);
    // Still held, so the name names the file made, unless it was renamed meanwhile: then
    // nothing is removed.
    if (file.created) {
      try {
        RemoveHeldFile(handle, WideOf(file.nativePath));
      } catch (const std::bad_alloc&) {
        // Left in place, empty.
      }
    }
    ::CloseHandle(handle);
  }
  file = GameFile{};
}
