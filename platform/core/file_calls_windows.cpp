// The file layer's system calls on Windows, passed straight to the system.
#include "platform/core/file_calls_windows.h"

namespace filecalls {

HANDLE OpenForWriting(const wchar_t* path, DWORD access, DWORD share, DWORD disposition) {
  return ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// CREATE_NEW makes the call fail when the name is already taken, so an existing file is never
// opened or emptied here and the caller can try another name.
HANDLE CreateReplacement(const wchar_t* path, DWORD access, DWORD share) {
  return ::CreateFileW(path, access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
  return ::WriteFile(file, data, size, written, nullptr);
}

// Leaves the file pointer at `size`, so a later Write starts there unless the caller seeks first.
// If the seek fails, the length stays unchanged.
BOOL Truncate(HANDLE file, uint64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

BOOL Sync(HANDLE file) { return ::FlushFileBuffers(file); }

BOOL Replace(const wchar_t* from, const wchar_t* to) {
  return ::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace filecalls
