// The Wayland presenter: the picture scaled on the processor into the game's own shared-memory
// buffers of the window's Wayland surface (sdl_wayland_buffers.cpp), paced by the compositor's
// calls for frames.
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_presenters.h"

namespace {

sdl::PictureAim aim;

}  // namespace

namespace sdl::wayland_presenter {

bool Open(SDL_Window* window) {
  aim = PictureAim{};
  return WaylandBuffersOpen(window);
}

// The buffers start black, and the picture's place changes only with their size, so the bars
// are never painted again.
bool Present(bool paced) {
  WaylandFrame frame;
  if (!WaylandBeginFrame(frame)) return false;
  AimPicture(aim, frame.width, frame.height);
  const core::ScreenRect& target = aim.target;
  if (target.w > 0 && target.h > 0)
    PictureInto(aim, frame.pixels + static_cast<ptrdiff_t>(target.y) * (frame.pitch / 4) + target.x,
                frame.pitch);
  const SDL_Rect changed{target.x, target.y, target.w, target.h};
  if (paced) {
    // Paced by the compositor's calls for frames while it makes them; a compositor that stops
    // calling (a hidden or unresponsive output) is given two refreshes, then the display paces
    // itself until the calls come again.
    Pacing& pacing = DisplayPacing();
    if (WaylandAwaitFrameCall(pacing.selfPaced ? Clock::time_point{}
                                               : WaylandLastCommit() + 2 * pacing.period)) {
      pacing.selfPaced = false;
    } else if (!pacing.selfPaced) {
      pacing.selfPaced = true;
      pacing.deadline = Clock::time_point{};
    } else {
      AwaitRefresh();
    }
  }
  return WaylandFinishFrame(changed);
}

void Close() {
  WaylandBuffersClose();
  aim = PictureAim{};
}

}  // namespace sdl::wayland_presenter
