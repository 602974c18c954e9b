// Writing the picture into a window surface of whatever pixel format the window system gave.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/scaler.h"

namespace sdl {

// Makes the picture in target-sized rows of 0x00RRGGBB pixels, `pitch` bytes apart.
using PictureMaker = std::function<void(uint32_t* rows, int pitch)>;

// True when the surface takes 0x00RRGGBB pixels as they are: 32-bit RGB without alpha. A
// surface with alpha (a 32-bit visual under a compositing window manager) would show such
// pixels see-through.
bool TakesPicturePixels(Uint32 format);

// Writes the picture into the surface at `target`, painting the whole surface black first when
// `paintBars`. RGB888 surfaces are written straight; ARGB8888 straight and then made opaque;
// any other format through `scratch`, converted on the way in. False when SDL refuses.
bool WritePicture(SDL_Surface* surface, const core::ScreenRect& target, bool paintBars,
                  const PictureMaker& make, std::vector<uint32_t>& scratch);

}  // namespace sdl
