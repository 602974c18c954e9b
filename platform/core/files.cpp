// Game paths, whole-file reads, files held for a locked read-modify-replace cycle, and UTF-8 /
// UTF-16 conversion.
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>

namespace {

// More hops than this means a loop of symbolic links (the kernel's own limit).
constexpr int kMaxLinkHops = 40;
// A lock taken on a file that was replaced meanwhile is retried on the new file this often.
constexpr int kLockAttempts = 8;
// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;
// Largest piece handed to one write call.
constexpr size_t kWriteChunk = 1u << 16;

struct PendingFault {
  int count = 0;
  int error = 0;
};
std::array<PendingFault, 5> pendingFaults;

// True (with errno set) when a test asked this operation to fail.
bool FaultFires(FileFault fault) {
  PendingFault& pending = pendingFaults[static_cast<size_t>(fault)];
  if (pending.count <= 0) return false;
  --pending.count;
  errno = pending.error;
  return true;
}

void CloseDescriptor(int fd) {
  // After close the descriptor is gone even when close reports EINTR; never retry it.
  ::close(fd);
}

// Opens an existing path with `flags` and keeps it only if it is a regular file. O_NONBLOCK
// keeps a FIFO at the path from blocking the open; it is cleared again for the regular file.
int OpenRegular(const std::string& native, int flags) {
  int fd = ::open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseDescriptor(fd);
    errno = EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// Reads `size` bytes from the start of fd; a file that shrinks meanwhile gives fewer.
ReadResult ReadDescriptor(int fd, size_t size, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return ReadResult::Error;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadResult::Error;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  out = std::move(bytes);
  return ReadResult::Ok;
}

std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

std::string NameOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Follows symbolic links at the last component until a non-link or a missing name, so that a
// replacement renames onto the link's target and leaves the link itself in place.
std::string FollowLinks(const std::string& native) {
  std::string current = native;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::array<char, PATH_MAX + 1> buffer{};
    const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) return current;
    std::string link(buffer.data(), static_cast<size_t>(n));
    current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  return current;
}

// True when the path still names the file open at fd; false when it was replaced or removed.
bool PathNamesDescriptor(const std::string& native, int fd) {
  struct stat atPath {}, held {};
  if (::stat(native.c_str(), &atPath) != 0 || ::fstat(fd, &held) != 0) return false;
  return atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
}

// Takes the exclusive lock on a freshly opened fd. Another writer may have replaced the file
// between our open and our lock; the lock would then guard a dead file, so that is a retry.
enum class LockOutcome { Locked, Busy, Stale };
LockOutcome LockForWriting(const std::string& native, int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return LockOutcome::Busy;
  }
  return PathNamesDescriptor(native, fd) ? LockOutcome::Locked : LockOutcome::Stale;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (FaultFires(FileFault::Write)) return false;
    const size_t piece = std::min(kWriteChunk, bytes.size() - done);
    ssize_t n = ::write(fd, bytes.data() + done, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes a new, empty file next to `native` that no one else has opened.
int CreateTemporary(const std::string& native, std::string& temporaryPath) {
  static unsigned serial = 0;
  if (FaultFires(FileFault::CreateTemporary)) return -1;
  const std::string stem =
      FolderOf(native) + "/." + NameOf(native) + "." + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryPath = stem + std::to_string(++serial) + ".tmp";
    int fd = ::open(temporaryPath.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Makes a completed rename durable. A failure here cannot be undone and changes nothing the
// player sees, so it is not reported.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  CloseDescriptor(fd);
}

}  // namespace

std::string NativePath(std::u16string_view path) {
  std::string native = Utf16ToUtf8(path);
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

ReadResult ReadWholeFile(std::u16string_view path, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  const std::string native = NativePath(path);
  int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Error;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    CloseDescriptor(fd);
    return ReadResult::Error;
  }
  if (!S_ISREG(info.st_mode)) {
    CloseDescriptor(fd);
    return ReadResult::NotARegularFile;
  }
  const auto size = static_cast<unsigned long long>(info.st_size);
  if (size > maxBytes) {
    CloseDescriptor(fd);
    return ReadResult::TooLarge;
  }
  const ReadResult result = ReadDescriptor(fd, static_cast<size_t>(size), out);
  CloseDescriptor(fd);
  return result;
}

bool IsGameFileOpen(const GameFile& file) { return file.descriptor >= 0; }

bool OpenGameFile(std::u16string_view path, FileAccess access, GameFile& file) {
  CloseGameFile(file);
  const std::string target = FollowLinks(NativePath(path));
  if (access == FileAccess::ReadShared) {
    int fd = OpenRegular(target, O_RDONLY);
    if (fd < 0) return false;
    file = GameFile{fd, false, false, target};
    return true;
  }
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int fd = OpenRegular(target, O_RDWR);
    if (fd < 0) return false;
    if (FaultFires(FileFault::OpenForWriting)) {
      const int error = errno;
      CloseDescriptor(fd);
      errno = error;
      return false;
    }
    const LockOutcome lock = LockForWriting(target, fd);
    if (lock == LockOutcome::Locked) {
      file = GameFile{fd, true, false, target};
      return true;
    }
    CloseDescriptor(fd);
    if (lock == LockOutcome::Busy) return false;
  }
  return false;
}

bool OpenOrCreateGameFile(std::u16string_view path, GameFile& file) {
  CloseGameFile(file);
  const std::string target = FollowLinks(NativePath(path));
  if (FaultFires(FileFault::OpenForWriting)) return false;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    bool created = true;
    int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno != EEXIST) return false;
      created = false;
      fd = OpenRegular(target, O_RDWR);
      if (fd < 0) return false;
    }
    const LockOutcome lock = LockForWriting(target, fd);
    if (lock == LockOutcome::Locked) {
      file = GameFile{fd, true, created, target};
      return true;
    }
    CloseDescriptor(fd);
    if (lock == LockOutcome::Busy) return false;
  }
  return false;
}

ReadResult ReadGameFile(const GameFile& file, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  if (file.descriptor < 0) return ReadResult::Missing;
  struct stat info {};
  if (::fstat(file.descriptor, &info) != 0) return ReadResult::Error;
  const auto size = static_cast<unsigned long long>(info.st_size);
  if (size > maxBytes) return ReadResult::TooLarge;
  return ReadDescriptor(file.descriptor, static_cast<size_t>(size), out);
}

bool ReplaceGameFileContents(GameFile& file, std::string_view bytes) {
  if (file.descriptor < 0 || !file.forWriting) return false;
  struct stat old {};
  if (::fstat(file.descriptor, &old) != 0) return false;

  std::string temporaryPath;
  int fd = CreateTemporary(file.nativePath, temporaryPath);
  if (fd < 0) return false;
  // Owner first: changing it clears set-id bits, which the mode below restores. Only the
  // superuser may give the file away, so a refusal is expected and harmless.
  [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
  // The new file is locked before it appears under the name, so that the lock goes on
  // guarding the name until CloseGameFile. No one else knows the file yet: this cannot fail
  // for being busy.
  bool ok = ::fchmod(fd, old.st_mode & 07777) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            WriteAll(fd, bytes);
  ok = ok && !FaultFires(FileFault::Sync) && ::fsync(fd) == 0;
  ok = ok && !FaultFires(FileFault::Rename) &&
       ::rename(temporaryPath.c_str(), file.nativePath.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    CloseDescriptor(fd);
    ::unlink(temporaryPath.c_str());
    errno = error;
    return false;
  }
  SyncFolder(FolderOf(file.nativePath));
  CloseDescriptor(file.descriptor);
  file.descriptor = fd;
  file.created = false;
  return true;
}

void CloseGameFile(GameFile& file) {
  if (file.descriptor >= 0) {
    // Still holding the lock, so no other writer can have put a file of its own there.
    if (file.created && PathNamesDescriptor(file.nativePath, file.descriptor))
      ::unlink(file.nativePath.c_str());
    CloseDescriptor(file.descriptor);
  }
  file = GameFile{};
}

void InjectFileFault(FileFault fault, int count, int error) {
  pendingFaults[static_cast<size_t>(fault)] = PendingFault{count, error};
}

void ClearFileFaults() { pendingFaults.fill(PendingFault{}); }
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  auto cont = [&](size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  while (i < n) {
    const uint8_t b = byte(i);
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
      c = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
      uint32_t v = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        c = v;
        len = 3;
      }
    } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      uint32_t v = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) |
                   ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        c = v;
        len = 4;
      }
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return out;
}
