// The file layer's Windows calls with faults that tests inject; without an injected fault each
// call goes straight to the system, as in the game.
#include "tests/support/file_faults.h"

#include "platform/core/file_calls_windows.h"

namespace {

// True (with the last error set) when a test asked this call to fail.
bool Fires(FileFault fault) {
  int error = 0;
  if (!TakeFileFault(fault, error)) return false;
  ::SetLastError(static_cast<DWORD>(error));
  return true;
}

}  // namespace

namespace faulterror {
const int kDiskFull = ERROR_DISK_FULL;
const int kIoError = ERROR_IO_DEVICE;
const int kAccessDenied = ERROR_ACCESS_DENIED;
}  // namespace faulterror

int LastFileError() { return static_cast<int>(::GetLastError()); }

namespace filecalls {

HANDLE OpenForWriting(const wchar_t* path, DWORD access, DWORD share, DWORD disposition) {
  // A missing file fails as missing and leaves the fault for the open that would succeed.
  const bool opensExisting = disposition == OPEN_EXISTING;
  if (!(opensExisting && ::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) &&
      Fires(FileFault::OpenForWriting))
    return INVALID_HANDLE_VALUE;
  return ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CreateReplacement(const wchar_t* path, DWORD access, DWORD share) {
  if (Fires(FileFault::CreateTemporary)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(path, access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
  if (Fires(FileFault::Write)) return FALSE;
  return ::WriteFile(file, data, size, written, nullptr);
}

BOOL Truncate(HANDLE file, uint64_t size) {
  if (Fires(FileFault::Truncate)) return FALSE;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

BOOL Sync(HANDLE file) { return Fires(FileFault::Sync) ? FALSE : ::FlushFileBuffers(file); }

BOOL Replace(const wchar_t* from, const wchar_t* to) {
  if (Fires(FileFault::Rename)) return FALSE;
  return ::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace filecalls
