// Faults injected into the file layer's system calls: test programs link this version of the
// calls in place of the plain one the game links.
#pragma once

enum class FileFault {
  OpenForWriting,   // opening an existing file for ReadWriteExclusive, or creating one
  CreateTemporary,  // making the new file next to the one being replaced
  Write,            // each write of new contents
  Truncate,         // cutting a file rewritten in place to its new length
  Sync,             // flushing new contents to disk
  Rename,           // putting the new file in place of the old one
};

// The next `count` calls at `fault` fail with the errno value `error` (for example ENOSPC for
// a full disk, EACCES for a write-protected file or folder).
void InjectFileFault(FileFault fault, int count, int error);

// Removes every injected fault that has not fired yet.
void ClearFileFaults();
