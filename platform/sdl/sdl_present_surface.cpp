// The surface presenter: the picture, copied or scaled on the processor, in SDL's window
// surface. Where that surface has the framebuffer's exact layout (a 1024 x 768 desktop), the
// game draws straight into it and presenting copies nothing.
#include <SDL.h>

#include <vector>

#include "platform/core/display_state.h"
#include "platform/sdl/sdl_presenters.h"
#include "platform/sdl/sdl_surface_picture.h"

namespace {

struct SurfacePresenter {
  SDL_Window* window = nullptr;
  // The window surface as last painted: a new or resized surface, or one whose contents the
  // window system dropped, is painted whole (black bars included) before the picture.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  Uint32 surfaceFormat = 0;
  bool repaintAll = true;
  bool surfaceResized = false;
  // The game draws straight into the window surface (it has the framebuffer's exact layout).
  bool drawsInSurface = false;
  sdl::PictureAim aim;
  std::vector<uint32_t> converted;  // the scaled picture, for surfaces of other formats
};

SurfacePresenter presenter;

// A surface the compositor can draw into as it is: the framebuffer's size, format and pitch.
bool FramebufferLayout(const SDL_Surface* surface) {
  return surface->w == core::kScreenWidth && surface->h == core::kScreenHeight &&
         surface->pitch == sdl::kFramebufferPitch && sdl::TakesPicturePixels(surface->format->format) &&
         !SDL_MUSTLOCK(surface);
}

// The game draws into its own memory again, with the picture drawn so far.
void StopDrawingInSurface() {
  if (presenter.drawsInSurface) core::UseFramebufferMemory(nullptr);
  presenter.drawsInSurface = false;
}

}  // namespace

namespace sdl::surface_presenter {

bool Open(SDL_Window* window) {
  presenter = SurfacePresenter{};
  presenter.window = window;
  return SDL_GetWindowSurface(window) != nullptr;
}

// The picture is made first and the refresh waited for (when `paced`) only right before it is
// handed over, so the moment a frame reaches the screen does not wander with the time spent
// scaling it.
bool Present(bool paced) {
  // Before SDL replaces a resized window's surface, the picture leaves it.
  if (presenter.surfaceResized) StopDrawingInSurface();
  presenter.surfaceResized = false;
  SDL_Surface* surface = SDL_GetWindowSurface(presenter.window);
  if (!surface) {
    StopDrawingInSurface();
    return false;
  }
  const bool fresh = presenter.repaintAll || surface != presenter.surface ||
                     surface->w != presenter.surfaceWidth ||
                     surface->h != presenter.surfaceHeight ||
                     surface->format->format != presenter.surfaceFormat;
  if (fresh) {
    AimPicture(presenter.aim, surface->w, surface->h);
    presenter.surface = surface;
    presenter.surfaceWidth = surface->w;
    presenter.surfaceHeight = surface->h;
    presenter.surfaceFormat = surface->format->format;
  }
  if (FramebufferLayout(surface)) {
    // The game's next frames are drawn where the screen takes them from; this one moves over
    // (nothing to move once it is drawn there).
    core::UseFramebufferMemory(static_cast<uint32_t*>(surface->pixels));
    presenter.drawsInSurface = true;
    if (paced) AwaitRefresh();
    const bool shown = SDL_UpdateWindowSurface(presenter.window) == 0;
    if (shown) presenter.repaintAll = false;
    return shown;
  }
  StopDrawingInSurface();
  const core::ScreenRect& target = presenter.aim.target;
  const auto make = [](uint32_t* rows, int pitch) { PictureInto(presenter.aim, rows, pitch); };
  if (!WritePicture(surface, target, fresh, make, presenter.converted)) return false;
  // Only the picture's rows change from frame to frame; bars above and below it stay as they
  // were painted. The rows go over whole, bars beside the picture included: an X server copies
  // an update spanning whole rows of the shared image as one plain memory copy per row, and
  // part of a row through a slower general blit (measured in Xvfb at 1920 x 1080: 4.6% of a
  // core for the whole rows, 7.5% for the picture alone).
  const SDL_Rect changed{0, target.y, surface->w, target.h};
  if (paced) AwaitRefresh();
  const bool shown = fresh || target.w <= 0 || target.h <= 0
                         ? SDL_UpdateWindowSurface(presenter.window) == 0
                         : SDL_UpdateWindowSurfaceRects(presenter.window, &changed, 1) == 0;
  if (shown) presenter.repaintAll = false;
  return shown;
}

void Close() {
  StopDrawingInSurface();
  presenter = SurfacePresenter{};
}

void RepaintAll() { presenter.repaintAll = true; }

void Resized() {
  presenter.repaintAll = true;
  presenter.surfaceResized = true;
}

}  // namespace sdl::surface_presenter
