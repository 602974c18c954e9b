// The system calls through which the file layer changes files on disk on Windows. The game
// links the plain versions (file_calls_windows.cpp); test programs link a version of their own
// that can be told to fail (tests/support/file_faults_windows.cpp), so that full disks, I/O
// errors and refused folders can be shown without them. A failing call sets GetLastError.
#pragma once

#include <windows.h>

#include <cstdint>

namespace filecalls {

// CreateFileW of an existing file for reading and writing, or creating the file the game keeps.
HANDLE OpenForWriting(const wchar_t* path, DWORD access, DWORD share, DWORD disposition);

// CreateFileW making the new file that is to replace an existing one.
HANDLE CreateReplacement(const wchar_t* path, DWORD access, DWORD share);

// WriteFile at the file pointer.
BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written);

// Cuts or extends the file to `size` bytes (SetFilePointerEx and SetEndOfFile).
BOOL Truncate(HANDLE file, uint64_t size);

// FlushFileBuffers.
BOOL Sync(HANDLE file);

// MoveFileExW putting `from` in place of `to` (MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH).
BOOL Replace(const wchar_t* from, const wchar_t* to);

}  // namespace filecalls
