// Files and text: paths in the game's own form ("Data\Profiles.cfg"), whole-file reads, files
// held open for a read-modify-replace cycle, and the UTF-8 / UTF-16 conversions. All file
// access of the game goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The opening, reading and writing operations below report running out of memory as a
// failure; only NativePath and the text conversions throw std::bad_alloc.

// The host path for a game path: UTF-16 to UTF-8, every '\' turned into '/', nothing else.
std::string NativePath(std::u16string_view path);

// Outcome of ReadWholeFile and ReadGameFile.
enum class ReadResult { Ok, Missing, NotARegularFile, TooLarge, Error };

// Reads the whole regular file at the game path into `out` (replacing its contents). A file
// larger than maxBytes is refused with TooLarge and nothing is kept. A file that changes size
// while it is read yields the bytes read up to its size when opened. A FIFO or device at the
// path is refused without blocking.
// A relative path missing in the working folder is read from the folder of
// SetShippedFilesFolder, where one was set.
ReadResult ReadWholeFile(std::u16string_view path, std::vector<uint8_t>& out,
                         size_t maxBytes);

// The folder (a host path) that the files the game ships are read from where the working
// folder has none of its own: the install folder of a game whose working folder is the
// player's. Empty (the start) for none. Only whole-file reads look there; files held open and
// saves stay in the working folder.
void SetShippedFilesFolder(std::u16string_view folder);

// A regular file held open between OpenGameFile (or CreateGameFile) and CloseGameFile.
// The fields belong to the file layer; callers only pass the record around.
struct GameFile {
  // The system's handle of the open file (a descriptor on POSIX, a HANDLE on Windows); -1 for
  // none, which is neither a valid descriptor nor a valid HANDLE.
  intptr_t handle = -1;
  // Opened with ReadWriteExclusive or created: this holder has the write lock.
  bool forWriting = false;
  // Made by CreateGameFile and not yet given contents: removed again on close.
  bool created = false;
  // The file itself, symbolic links followed, so that a replacement lands on the target.
  std::string nativePath;
};

// How OpenGameFile opens a file.
enum class FileAccess {
  // Read and write. Others may read but not write: on POSIX the holder takes an exclusive
  // advisory lock (flock) that every writer of the game takes too; on Windows the file is
  // opened without letting others write, which binds every program. Fails when another
  // holder - this process or another instance - has the lock, or when the file is not
  // writable (on Windows also when another program has it open for writing or without
  // letting others read).
  ReadWriteExclusive,
  // Read only; others may read and write.
  ReadShared,
};

// True when a file is held.
bool IsGameFileOpen(const GameFile& file);

// Opens the existing regular file at the game path; never creates it. Symbolic links are
// followed. A directory, FIFO, socket or device at the path fails without blocking. On
// failure `file` holds nothing.
bool OpenGameFile(std::u16string_view path, FileAccess access, GameFile& file);

// Creates the file at the game path, empty (mode 0666 less the umask), and holds it as
// ReadWriteExclusive. Fails when anything exists there already, which is left as it is: a
// caller that could not open a file must not replace one that is there after all. A missing
// folder is not created: that fails too.
bool CreateGameFile(std::u16string_view path, GameFile& file);

// Reads the whole held file from its start into `out`. A file larger than maxBytes gives
// TooLarge and leaves `out` empty; a read error gives Error and leaves `out` empty.
ReadResult ReadGameFile(const GameFile& file, std::vector<uint8_t>& out, size_t maxBytes);

// Replaces the whole contents of a file held for writing, so that a crash, a full disk or an
// I/O error at any moment leaves either the old or the new contents, never a mix: the bytes
// go to a new file in the same folder (".<name>.<pid>-<serial>.tmp", locked by its writer),
// which is flushed to disk, given the old file's permission bits (and owner where allowed),
// renamed over the file, and the folder is flushed. On failure the temporary file is removed
// and the old file is untouched. On success the record holds the new file, still locked
// until CloseGameFile. False for a file not held for writing.
// Temporary files of this file left by saves whose process was killed are removed first;
// those of running processes are left alone.
// On Windows the new file is flushed (FlushFileBuffers) and renamed over the old one
// (MoveFileExW), which takes the old file's attributes instead of permission bits. A file
// cannot be renamed over while anyone has it open, the holder included, so the held file is
// let go just for the rename; when another program has the file open (a virus scanner, an
// indexer), the rename is retried for about a second before the save fails. A failed save
// holds the old file again, unless another writer took it meanwhile: the record then holds
// nothing.
// Where the folder refuses new files (no write permission) but the file itself was opened
// for writing, the file is instead rewritten in place: written from its start, cut at the
// end of the new contents and flushed. That is not crash-safe, but otherwise nothing could
// be saved at all; room for longer contents is claimed first, so a full disk still leaves
// the old contents.
bool ReplaceGameFileContents(GameFile& file, std::string_view bytes);

// Closes the file and releases its lock. A file made by CreateGameFile that was never
// given contents is removed again. Does nothing for a record that holds nothing.
void CloseGameFile(GameFile& file);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; every invalid byte becomes U+FFFD, never a crash.
std::u16string Utf8ToUtf16(std::string_view text);
