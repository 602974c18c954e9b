// Files and text: paths in the game's own form ("Data\Profiles.cfg"), whole-file reads, and
// the UTF-8 / UTF-16 conversions. All file access of the game goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The host path for a game path: UTF-16 to UTF-8, every '\' turned into '/', nothing else.
std::string NativePath(std::u16string_view path);

// Outcome of ReadWholeFile.
enum class ReadResult { Ok, Missing, NotARegularFile, TooLarge, Error };

// Reads the whole regular file at the game path into `out` (replacing its contents). A file
// larger than maxBytes is refused with TooLarge and nothing is kept. A file that changes size
// while it is read yields the bytes read up to its size when opened.
ReadResult ReadWholeFile(std::u16string_view path, std::vector<uint8_t>& out,
                         size_t maxBytes);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; every invalid byte becomes U+FFFD, never a crash.
std::u16string Utf8ToUtf16(std::string_view text);
