// The reference of the desktop-cost benchmark: a bare SDL2 program that shows one 1024 x 768
// picture per refresh at 60 Hz in a full-screen desktop window, copied when the desktop has the
// picture's size, else scaled with SDL_SoftStretchLinear keeping the aspect. Runs until told to quit.
#include <SDL.h>

#include <algorithm>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare display", 0, 0, 1024, 768, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGB888);
  if (!window || !picture) return 1;
  auto* pixels = static_cast<Uint32*>(picture->pixels);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) pixels[y * 1024 + x] = (x * 255 / 1023) << 16 | (y * 255 / 767) << 8 | ((x ^ y) & 255);
  const Uint64 period = SDL_GetPerformanceFrequency() / 60;
  Uint64 deadline = SDL_GetPerformanceCounter();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) return 0;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return 1;
    if (surface->w == 1024 && surface->h == 768) {
      SDL_BlitSurface(picture, nullptr, surface, nullptr);
    } else {
      const int w = std::min(surface->w, surface->h * 1024 / 768), h = std::min(surface->h, surface->w * 768 / 1024);
      SDL_Rect target{(surface->w - w) / 2, (surface->h - h) / 2, w, h};
      SDL_FillRect(surface, nullptr, 0);
      SDL_SoftStretchLinear(picture, nullptr, surface, &target);
    }
    SDL_UpdateWindowSurface(window);
    deadline += period;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (deadline > now) SDL_Delay(static_cast<Uint32>((deadline - now) * 1000 / SDL_GetPerformanceFrequency()));
    else deadline = now;
  }
}
