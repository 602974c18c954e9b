// The 115 pictures of the sprite catalogue, drawn from code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/glyphs.h"

namespace artgen {

// One finished picture: 8-bit straight RGBA, rows top to bottom.
struct Picture {
  int spriteId = 0;
  std::string fileName;  // "<id, three digits>-<name>.png"
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Every picture of the catalogue in ascending sprite-id order. `titleFont` letters the title
// logo, `keyFont` (a sans-serif) the letter keys.
std::vector<Picture> MakeAllPictures(const Font& titleFont, const Font& keyFont);

}  // namespace artgen
