// Font lookup through Windows' font mapper (GDI): the face GDI would draw a family with, handed
// over as the bytes of its whole font file.
#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/core/font_lookup.h"
#include "platform/files.h"

namespace core {

namespace {

// GetFontData's table tags are the four letters in file order, read as a little-endian number.
constexpr DWORD TableTag(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<uint8_t>(a)) | static_cast<DWORD>(static_cast<uint8_t>(b)) << 8 |
         static_cast<DWORD>(static_cast<uint8_t>(c)) << 16 | static_cast<DWORD>(static_cast<uint8_t>(d)) << 24;
}
constexpr DWORD kCollectionTag = TableTag('t', 't', 'c', 'f');  // the whole of a collection
constexpr DWORD kHeadTag = TableTag('h', 'e', 'a', 'd');
constexpr DWORD kWeightTag = TableTag('O', 'S', '/', '2');
// The weight class in the OS/2 table.
constexpr DWORD kWeightOffset = 4;
constexpr int kSemiBoldWeight = 600;

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

uint16_t BigEndian16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// One table (or with `table` 0 the whole file; with the collection tag, the whole collection)
// of the font selected into `dc`; empty when there is none.
std::vector<uint8_t> FontData(HDC dc, DWORD table) {
  const DWORD size = ::GetFontData(dc, table, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (::GetFontData(dc, table, 0, bytes.data(), size) != size) return {};
  return bytes;
}

// The index in a collection of the face whose 'head' table is `head`: the face whose table
// directory points at those very bytes. 0 when none matches.
int FaceIndexInCollection(const std::vector<uint8_t>& collection, const std::vector<uint8_t>& head) {
  if (collection.size() < 12 || head.empty()) return 0;
  const uint32_t faces = BigEndian32(collection, 8);
  for (uint32_t face = 0; face < faces && 12 + 4 * (face + 1) <= collection.size(); ++face) {
    const size_t directory = BigEndian32(collection, 12 + 4 * face);
    if (directory + 12 > collection.size()) continue;
    const uint16_t tables = BigEndian16(collection, directory + 4);
    for (uint16_t t = 0; t < tables; ++t) {
      const size_t record = directory + 12 + 16 * size_t{t};
      if (record + 16 > collection.size()) break;
      if (collection[record] != 'h' || collection[record + 1] != 'e' || collection[record + 2] != 'a' ||
          collection[record + 3] != 'd')
        continue;
      const size_t offset = BigEndian32(collection, record + 8);
      const size_t length = BigEndian32(collection, record + 12);
      if (length == head.size() && offset + length <= collection.size() &&
          std::equal(head.begin(), head.end(), collection.begin() + static_cast<ptrdiff_t>(offset)))
        return static_cast<int>(face);
    }
  }
  return 0;
}

// The weight class the face itself declares; 0 when it declares none.
int DeclaredWeight(HDC dc) {
  uint8_t weight[2] = {};
  if (::GetFontData(dc, kWeightTag, kWeightOffset, weight, sizeof weight) != sizeof weight) return 0;
  return weight[0] << 8 | weight[1];
}

// Reads the choice of the font selected into `dc`.
bool Describe(HDC dc, bool bold, FontChoice& out) {
  wchar_t face[LF_FACESIZE] = {};
  const int length = ::GetTextFaceW(dc, LF_FACESIZE, face);
  if (length <= 0) return false;
  const std::u16string faceName(face, face + std::min(length, LF_FACESIZE) - 1);
  out = FontChoice{};
  out.family = Utf16ToUtf8(faceName);
  out.bytes = FontData(dc, kCollectionTag);
  if (!out.bytes.empty()) {
    out.index = FaceIndexInCollection(out.bytes, FontData(dc, kHeadTag));
  } else {
    out.bytes = FontData(dc, 0);
  }
  if (out.bytes.empty()) return false;
  const int weight = DeclaredWeight(dc);
  out.boldFace = weight >= kSemiBoldWeight;
  // GDI makes a bold font of a family without a bold face by drawing it bolder; FreeType does
  // the same to the regular face's outlines.
  out.embolden = bold && !out.boldFace;
  // The family, the face's own weight and its place in the file tell faces apart.
  out.source = "gdi:" + out.family + ":" + std::to_string(weight) + ":" + std::to_string(out.index) +
               ":" + std::to_string(out.bytes.size());
  return true;
}

}  // namespace

bool LookUpFont(const std::string& family, int pixelSize, bool bold, FontChoice& out) {
  LOGFONTW request{};
  request.lfHeight = -pixelSize;  // the em height, as FreeType's pixel size
  request.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  request.lfCharSet = DEFAULT_CHARSET;
  request.lfOutPrecision = OUT_TT_PRECIS;
  request.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  request.lfQuality = ANTIALIASED_QUALITY;
  request.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  try {
    const std::u16string name = Utf8ToUtf16(family);
    // A longer name than GDI holds is cut, as GDI would cut it.
    const size_t kept = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    std::copy(name.begin(), name.begin() + static_cast<ptrdiff_t>(kept), request.lfFaceName);
  } catch (const std::bad_alloc&) {
    return false;
  }

  HFONT font = ::CreateFontIndirectW(&request);
  if (font == nullptr) return false;
  HDC dc = ::CreateCompatibleDC(nullptr);
  bool found = false;
  if (dc != nullptr) {
    HGDIOBJ previous = ::SelectObject(dc, font);
    try {
      found = previous != nullptr && previous != HGDI_ERROR && Describe(dc, bold, out);
    } catch (const std::bad_alloc&) {
      found = false;
    }
    if (previous != nullptr && previous != HGDI_ERROR) ::SelectObject(dc, previous);
    ::DeleteDC(dc);
  }
  ::DeleteObject(font);
  return found;
}

void ReleaseFontLookup() {}

}  // namespace core
