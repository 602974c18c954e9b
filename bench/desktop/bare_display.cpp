// The reference of the desktop-cost benchmark: a bare SDL2 program that shows one 1024 x 768
// picture per refresh at 60 Hz in a full-screen desktop window, copied when the desktop has the
// picture's size, else scaled with SDL_SoftStretchLinear keeping the aspect. Like the game, it
// paints the black bars around the picture only when its window surface is new or resized.
// Runs until told to quit.
//
// The window surface is SDL's own. On X11 the program asks for SDL's shared-memory surface
// (framebuffer acceleration off), SDL's cheapest path there without a graphics processor, and
// on Windows for its GDI bitmap (SDL's default there too), as the game does on both. On other
// drivers it leaves SDL's default: on Wayland, which has no surface of its own, SDL backs the
// window surface with a renderer and a streaming texture (OpenGL through EGL). It names the
// renderer it got on standard error.
#include <SDL.h>

#include <algorithm>
#include <cstring>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "windows") == 0))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("bare display", 0, 0, 1024, 768, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGB888);
  if (!window || !picture) return 1;
  auto* pixels = static_cast<Uint32*>(picture->pixels);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) pixels[y * 1024 + x] = (x * 255 / 1023) << 16 | (y * 255 / 767) << 8 | ((x ^ y) & 255);
  const Uint64 period = SDL_GetPerformanceFrequency() / 60;
  Uint64 deadline = SDL_GetPerformanceCounter();
  SDL_Surface* painted = nullptr;  // the surface whose bars are painted, at its size
  int paintedWidth = 0, paintedHeight = 0;
  bool named = false;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) return 0;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
      SDL_Log("bare display: no window surface: %s", SDL_GetError());
      return 1;
    }
    if (!named) {
      SDL_RendererInfo info;
      SDL_Renderer* renderer = SDL_GetRenderer(window);
      SDL_Log("bare display: video driver %s, window surface %s", driver ? driver : "?",
              renderer && SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "of the window system");
      named = true;
    }
    if (surface->w == 1024 && surface->h == 768) {
      SDL_BlitSurface(picture, nullptr, surface, nullptr);
    } else {
      const int w = std::min(surface->w, surface->h * 1024 / 768), h = std::min(surface->h, surface->w * 768 / 1024);
      SDL_Rect target{(surface->w - w) / 2, (surface->h - h) / 2, w, h};
      if (surface != painted || surface->w != paintedWidth || surface->h != paintedHeight) {
        SDL_FillRect(surface, nullptr, 0);
        painted = surface;
        paintedWidth = surface->w;
        paintedHeight = surface->h;
      }
      SDL_SoftStretchLinear(picture, nullptr, surface, &target);
    }
    SDL_UpdateWindowSurface(window);
    deadline += period;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (deadline > now) SDL_Delay(static_cast<Uint32>((deadline - now) * 1000 / SDL_GetPerformanceFrequency()));
    else deadline = now;
  }
}
