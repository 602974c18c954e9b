// The system's choice of a font for a family, weight and size: font_fontconfig.cpp asks
// fontconfig, font_windows.cpp asks Windows' font mapper (GDI). FreeType then rasterises the
// chosen face the same way on every system (font.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// What the system chose.
struct FontChoice {
  std::string family;  // the installed family chosen, UTF-8
  // Where the face comes from: the font file's path, or a name of the face unique to its file
  // when the system hands over the file's bytes instead (`bytes` is then not empty).
  std::string source;
  std::vector<uint8_t> bytes;  // the whole font file (a collection too), if given
  int index = 0;               // the face's index in a collection
  bool boldFace = false;       // the face itself is of a bold weight
  bool embolden = false;       // the face is to be made bold by FreeType
};

// Chooses the font the system would show for `family` (UTF-8); false when there is none.
bool LookUpFont(const std::string& family, int pixelSize, bool bold, FontChoice& out);

// Releases what the lookup keeps (fontconfig's configuration); the next lookup starts afresh.
void ReleaseFontLookup();

}  // namespace core
