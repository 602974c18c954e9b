// The file layer's system calls, passed straight to the system.
#include "platform/core/file_calls_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace filecalls {

int OpenForWriting(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Whether an existing file is refused, kept or emptied rests wholly on the caller's flags.
int CreateReplacement(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

// Can return less than size; the rest is then still unwritten.
ssize_t Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

// Leaves the descriptor's write offset unmoved.
int Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int Sync(int fd) { return ::fsync(fd); }

// Atomically replaces an existing `to`; fails across file systems.
int Rename(const char* from, const char* to) { return std::rename(from, to); }

}  // namespace filecalls
