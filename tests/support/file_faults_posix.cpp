// The file layer's POSIX calls with faults that tests inject; without an injected fault each
// call goes straight to the system, as in the game.
#include "tests/support/file_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/file_calls_posix.h"

namespace {

// True (with errno set) when a test asked this call to fail.
bool Fires(FileFault fault) {
  int error = 0;
  if (!TakeFileFault(fault, error)) return false;
  errno = error;
  return true;
}

}  // namespace

namespace faulterror {
const int kDiskFull = ENOSPC;
const int kIoError = EIO;
const int kAccessDenied = EACCES;
}  // namespace faulterror

int LastFileError() { return errno; }

namespace filecalls {

int OpenForWriting(const char* path, int flags, mode_t mode) {
  // A missing file fails as missing and leaves the fault for the open that would succeed.
  if ((flags & O_CREAT) == 0 && ::access(path, F_OK) != 0) return ::open(path, flags, mode);
  return Fires(FileFault::OpenForWriting) ? -1 : ::open(path, flags, mode);
}

int CreateReplacement(const char* path, int flags, mode_t mode) {
  return Fires(FileFault::CreateTemporary) ? -1 : ::open(path, flags, mode);
}

ssize_t Write(int fd, const void* data, size_t size) {
  return Fires(FileFault::Write) ? -1 : ::write(fd, data, size);
}

int Truncate(int fd, off_t size) { return Fires(FileFault::Truncate) ? -1 : ::ftruncate(fd, size); }

int Sync(int fd) { return Fires(FileFault::Sync) ? -1 : ::fsync(fd); }

int Rename(const char* from, const char* to) {
  return Fires(FileFault::Rename) ? -1 : std::rename(from, to);
}

}  // namespace filecalls
