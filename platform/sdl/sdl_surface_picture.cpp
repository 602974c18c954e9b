// The picture into a window surface: straight where the layout matches, opaque where the
// surface has alpha, converted otherwise.
#include "platform/sdl/sdl_surface_picture.h"

namespace sdl {

bool TakesPicturePixels(Uint32 format) { return format == SDL_PIXELFORMAT_RGB888; }

bool WritePicture(SDL_Surface* surface, const core::ScreenRect& target, bool paintBars,
                  const PictureMaker& make, std::vector<uint32_t>& scratch) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  int result = 0;
  if (paintBars) result = SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const Uint32 format = surface->format->format;
  auto* corner = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<ptrdiff_t>(target.y) * surface->pitch +
                 static_cast<ptrdiff_t>(target.x) * surface->format->BytesPerPixel;
  if (result == 0 && target.w > 0 && target.h > 0) {
    if (TakesPicturePixels(format) || format == SDL_PIXELFORMAT_ARGB8888) {
      make(reinterpret_cast<uint32_t*>(corner), surface->pitch);
      if (format == SDL_PIXELFORMAT_ARGB8888) {
        for (int y = 0; y < target.h; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(corner + static_cast<ptrdiff_t>(y) * surface->pitch);
          for (int x = 0; x < target.w; ++x) row[x] |= 0xFF000000u;
        }
      }
    } else {
      // A 16-bit desktop, say: the picture in 32 bits first, converted on the way in.
      scratch.resize(static_cast<size_t>(target.w) * target.h);
      make(scratch.data(), target.w * 4);
      result = SDL_ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_RGB888, scratch.data(),
                                 target.w * 4, format, corner, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return result == 0;
}

}  // namespace sdl
