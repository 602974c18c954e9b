// Faults injected into the file layer's system calls: test programs link this version of the
// calls (file_faults_posix.cpp or file_faults_windows.cpp, around the injected faults kept in
// file_faults.cpp) in place of the plain one the game links.
#pragma once

enum class FileFault {
  OpenForWriting,   // opening an existing file for ReadWriteExclusive, or creating one
  CreateTemporary,  // making the new file next to the one being replaced
  Write,            // each write of new contents
  Truncate,         // cutting a file rewritten in place to its new length
  Sync,             // flushing new contents to disk
  Rename,           // putting the new file in place of the old one
};

// The next `count` calls at `fault` fail with the system's error code `error`: an errno value
// on POSIX (ENOSPC for a full disk, EACCES for a write-protected file or folder), a system
// error code (GetLastError) on Windows (ERROR_DISK_FULL, ERROR_ACCESS_DENIED).
void InjectFileFault(FileFault fault, int count, int error);

// Removes every injected fault that has not fired yet.
void ClearFileFaults();

// The error codes of the system the tests run on, for tests that run on every system.
namespace faulterror {
extern const int kDiskFull;      // no room on the disk
extern const int kIoError;       // the device failed
extern const int kAccessDenied;  // the file or folder may not be changed
}  // namespace faulterror

// The error code the system gave for the calling thread's last failed file call: errno on
// POSIX, GetLastError() on Windows.
int LastFileError();

// For each system's calls: true, with the error code to report, when a test asked the call at
// `fault` to fail (one of the injected count is used up).
bool TakeFileFault(FileFault fault, int& error);
