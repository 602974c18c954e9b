// The system calls through which the file layer changes files on disk. The game links the
// plain versions (file_calls_posix.cpp); test programs link a version of their own that can be told
// to fail, so that full disks, I/O errors and refused folders can be shown without them.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace filecalls {

// open(2) of an existing file for reading and writing, or creating the file the game keeps.
int OpenForWriting(const char* path, int flags, mode_t mode);

// open(2) making the new file that is to replace an existing one.
int CreateReplacement(const char* path, int flags, mode_t mode);

// write(2), ftruncate(2), fsync(2) and rename(2).
ssize_t Write(int fd, const void* data, size_t size);
int Truncate(int fd, off_t size);
int Sync(int fd);
int Rename(const char* from, const char* to);

}  // namespace filecalls
