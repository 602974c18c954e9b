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

// Colour of the emblem at `depth` pixels inside its outline: yellow, a polished line just
// inside the rim, and the darker rim of `rimWidth` pixels; `scale` is 1 at the sprite's size
// and grows with larger drawings.
Color EmblemShade(double depth, double rimWidth, double scale);

// Every picture of the catalogue in ascending sprite-id order. `titleFont` letters the title
// logo, `keyFont` (a sans-serif) the letter keys.
std::vector<Picture> MakeAllPictures(const Font& titleFont, const Font& keyFont);

}  // namespace artgen
