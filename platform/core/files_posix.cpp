// Files on POSIX systems: whole-file reads and files held for a read-modify-replace cycle under
// an advisory lock (flock), replaced crash-safely by rename.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <new>

#include "platform/core/file_calls_posix.h"
#include "platform/core/files_system.h"

namespace {

// More hops than this means a loop of symbolic links (the kernel's own limit).
constexpr int kMaxLinkHops = 40;
// A lock taken on a file that was replaced meanwhile is retried on the new file this often.
constexpr int kLockAttempts = 8;
// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;
// Largest piece handed to one write call.
constexpr size_t kWriteChunk = 1u << 16;
// A temporary file is named ".<file name>.<pid of its writer>-<serial>.tmp".
constexpr std::string_view kTemporarySuffix = ".tmp";

// The descriptor a record holds; -1 for none.
int DescriptorOf(const GameFile& file) { return static_cast<int>(file.handle); }

void CloseDescriptor(int fd) {
  // After close the descriptor is gone even when close reports EINTR; never retry it.
  ::close(fd);
}

// Opens an existing path with `flags` and keeps it only if it is a regular file. O_NONBLOCK
// keeps a FIFO at the path from blocking the open; it is cleared again for the regular file.
int OpenRegular(const std::string& native, int flags) {
  const int all = flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = (flags & O_ACCMODE) == O_RDONLY ? ::open(native.c_str(), all)
                                           : filecalls::OpenForWriting(native.c_str(), all, 0);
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
    const size_t piece = std::min(kWriteChunk, bytes.size() - done);
    ssize_t n = filecalls::Write(fd, bytes.data() + done, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The stem of our temporary files for `native` in its folder: ".<file name>.".
std::string TemporaryStem(const std::string& native) { return "." + NameOf(native) + "."; }

// Makes a new, empty file next to `native` that no one else has opened, locked at once so
// that a save in another process can tell it is in use. errno tells why it failed.
int CreateTemporary(const std::string& native, std::string& temporaryPath) {
  static unsigned serial = 0;
  const std::string stem =
      FolderOf(native) + "/" + TemporaryStem(native) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryPath = stem + std::to_string(++serial) + std::string(kTemporarySuffix);
    int fd = filecalls::CreateReplacement(
        temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      // No one else knows the file yet: this cannot fail for being busy.
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The writer's pid in the name of one of our temporary files for the file whose stem is
// given; 0 for any other name.
pid_t TemporaryOwner(std::string_view entry, std::string_view stem) {
  if (!entry.starts_with(stem) || !entry.ends_with(kTemporarySuffix)) return 0;
  entry.remove_prefix(stem.size());
  entry.remove_suffix(kTemporarySuffix.size());
  const size_t dash = entry.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == entry.size()) return 0;
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(entry.substr(0, dash)) || !digits(entry.substr(dash + 1))) return 0;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + dash, pid);
  if (error != std::errc() || end != entry.data() + dash || pid <= 0) return 0;
  return pid;
}

// False only when no process with this id exists; a process of another user still runs.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Removes the temporary files that saves of `native` left behind when their process was
// killed before the rename. Called with the lock on `native` held, so no save of the game is
// under way; a file is still removed only when its writer's process is gone and nothing
// holds the lock its writer takes on it, so that a save of a live process is never touched.
void RemoveAbandonedTemporaries(const std::string& native) {
  const int errorBefore = errno;
  try {
    const std::string folder = FolderOf(native);
    const std::string stem = TemporaryStem(native);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
      const pid_t owner = TemporaryOwner(entry->d_name, stem);
      if (owner == 0 || ProcessRuns(owner)) continue;
      const std::string path = folder + "/" + entry->d_name;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) continue;
      struct stat info {};
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
          PathNamesDescriptor(path, fd)) {
        ::unlink(path.c_str());
      }
      CloseDescriptor(fd);
    }
    ::closedir(dir);
  } catch (const std::bad_alloc&) {
    // Left for a later save.
  }
  errno = errorBefore;
}

// A new file cannot be made in the folder, though the file itself may be writable.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM; }

// Writes the new contents over the held file from its start, cuts it at their end and
// flushes it. Unlike the replacement, a crash or an I/O error half-way leaves a damaged file,
// so this serves only where the folder refuses the replacement's new file. The room for
// longer contents is claimed first, so that a full disk refuses the save before the old
// contents are touched.
bool RewriteInPlace(int fd, std::string_view bytes, off_t oldSize) {
  const auto newSize = static_cast<off_t>(bytes.size());
  if (newSize > oldSize) {
    const int error = ::posix_fallocate(fd, oldSize, newSize - oldSize);
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      ::ftruncate(fd, oldSize);
      errno = error;
      return false;
    }
  }
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
         filecalls::Truncate(fd, newSize) == 0 && filecalls::Sync(fd) == 0;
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

ReadResult core::ReadWholeSystemFile(std::u16string_view path, std::vector<uint8_t>& out,
                                      size_t maxBytes) {
  out.clear();
  std::string native;
  try {
    native = NativePath(path);
  } catch (const std::bad_alloc&) {
    return ReadResult::Error;
  }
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

bool IsGameFileOpen(const GameFile& file) { return file.handle >= 0; }

namespace {

// The host path of a game path with its symbolic links followed; false when memory is short.
bool TargetOf(std::u16string_view path, std::string& target) {
  try {
    target = FollowLinks(NativePath(path));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool OpenGameFile(std::u16string_view path, FileAccess access, GameFile& file) {
  CloseGameFile(file);
  std::string target;
  if (!TargetOf(path, target)) return false;
  if (access == FileAccess::ReadShared) {
    int fd = OpenRegular(target, O_RDONLY);
    if (fd < 0) return false;
    file = GameFile{fd, false, false, std::move(target)};
    return true;
  }
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int fd = OpenRegular(target, O_RDWR);
    if (fd < 0) return false;
    const LockOutcome lock = LockForWriting(target, fd);
    if (lock == LockOutcome::Locked) {
      file = GameFile{fd, true, false, std::move(target)};
      return true;
    }
    CloseDescriptor(fd);
    if (lock == LockOutcome::Busy) return false;
  }
  return false;
}

bool CreateGameFile(std::u16string_view path, GameFile& file) {
  CloseGameFile(file);
  std::string target;
  if (!TargetOf(path, target)) return false;
  const int fd = filecalls::OpenForWriting(target.c_str(),
                                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  // Another holder may have taken or replaced the new file already; it is then theirs.
  if (LockForWriting(target, fd) != LockOutcome::Locked) {
    CloseDescriptor(fd);
    return false;
  }
  file = GameFile{fd, true, true, std::move(target)};
  return true;
}

ReadResult ReadGameFile(const GameFile& file, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  if (file.handle < 0) return ReadResult::Missing;
  struct stat info {};
  if (::fstat(DescriptorOf(file), &info) != 0) return ReadResult::Error;
  const auto size = static_cast<unsigned long long>(info.st_size);
  if (size > maxBytes) return ReadResult::TooLarge;
  return ReadDescriptor(DescriptorOf(file), static_cast<size_t>(size), out);
}

bool ReplaceGameFileContents(GameFile& file, std::string_view bytes) {
  if (file.handle < 0 || !file.forWriting) return false;
  struct stat old {};
  if (::fstat(DescriptorOf(file), &old) != 0) return false;

  // Every string is made before the new file exists: running out of memory later would
  // leave it behind.
  std::string folder;
  std::string temporaryPath;
  int fd = -1;
  try {
    folder = FolderOf(file.nativePath);
    RemoveAbandonedTemporaries(file.nativePath);
    fd = CreateTemporary(file.nativePath, temporaryPath);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (fd < 0) {
    if (!FolderRefusesNewFiles(errno)) return false;
    if (!RewriteInPlace(DescriptorOf(file), bytes, old.st_size)) return false;
    file.created = false;
    return true;
  }
  // Owner first: changing it clears set-id bits, which the mode below restores. Only the
  // superuser may give the file away, so a refusal is expected and harmless.
  [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
  // The new file was locked before it appears under the name, so the lock goes on guarding
  // the name until CloseGameFile.
  bool ok = ::fchmod(fd, old.st_mode & 07777) == 0 && WriteAll(fd, bytes);
  ok = ok && filecalls::Sync(fd) == 0;
  ok = ok && filecalls::Rename(temporaryPath.c_str(), file.nativePath.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    CloseDescriptor(fd);
    ::unlink(temporaryPath.c_str());
    errno = error;
    return false;
  }
  SyncFolder(folder);
  CloseDescriptor(DescriptorOf(file));
  file.handle = fd;
  file.created = false;
  return true;
}

void CloseGameFile(GameFile& file) {
  if (file.handle >= 0) {
    // Still holding the lock, so no other writer can have put a file of its own there.
    if (file.created && PathNamesDescriptor(file.nativePath, DescriptorOf(file)))
      ::unlink(file.nativePath.c_str());
    CloseDescriptor(DescriptorOf(file));
  }
  file = GameFile{};
}
