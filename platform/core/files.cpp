// What the file layer shares between systems: game paths in the host's form and the UTF-8 /
// UTF-16 conversions. The files themselves are handled in files_posix.cpp or files_windows.cpp.
#include "platform/files.h"

#include "platform/core/files_system.h"

namespace {

// The folder of SetShippedFilesFolder; empty for none.
std::u16string shippedFilesFolder;

// A path that names its folder from a root (or a drive), not from the working folder.
bool IsFullPath(std::u16string_view path) {
  // Only the second character is tested for a drive, so "C:x" counts as full just like "C:\x".
  return path.starts_with(u'\\') || path.starts_with(u'/') ||
         (path.size() >= 2 && path[1] == u':');
}

}  // namespace

void SetShippedFilesFolder(std::u16string_view folder) { shippedFilesFolder = folder; }

ReadResult ReadWholeFile(std::u16string_view path, std::vector<uint8_t>& out, size_t maxBytes) {
  const ReadResult result = core::ReadWholeSystemFile(path, out, maxBytes);
  // Only a missing file falls back to the shipped folder; one that is too large or unreadable
  // keeps its own result, so a shipped copy never masks it.
  if (result != ReadResult::Missing || shippedFilesFolder.empty() || IsFullPath(path)) return result;
  std::u16string shipped;
  try {
    shipped = shippedFilesFolder + u'\\' + std::u16string(path);
  } catch (const std::bad_alloc&) {
    return ReadResult::Error;
  }
  return core::ReadWholeSystemFile(shipped, out, maxBytes);
}

std::string NativePath(std::u16string_view path) {
  std::string native = Utf16ToUtf8(path);
  // Safe after the conversion, because every byte of a multi-byte UTF-8 character is 0x80 or above
  // and cannot equal a backslash.
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of `i` skips the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired surrogate has no UTF-8 form, so such text does not convert back to itself;
      // RecordPath on Windows detects that by comparing.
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
  // The bounds test makes a sequence cut off by the end of the text count as malformed instead of
  // reading past it.
  auto cont = [&](size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  while (i < n) {
    const uint8_t b = byte(i);
    // These defaults stand for malformed input: one U+FFFD for the byte, then decoding resumes at
    // the next byte, so the loop always advances.
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
      c = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
      uint32_t v = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      // Refuses overlong forms and encoded surrogates: E0 80 80 would give 0, so its three bytes
      // become three U+FFFD.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        c = v;
        len = 3;
      }
    } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      uint32_t v = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) |
                   ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
      // F4 90 80 80 would give 0x110000, past the last code point, and is refused.
      if (v >= 0x10000 && v <= 0x10FFFF) {
        c = v;
        len = 4;
      }
    }
    if (c >= 0x10000) {
      // 0x1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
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
