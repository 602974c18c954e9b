// The full-screen display: a desktop-sized window (never a video-mode switch) showing the
// 1024 x 768 framebuffer, letterboxed in black, one frame per refresh. Which presenter takes
// the picture to the window is chosen here when the display opens (sdl_presenters.h); the
// pacing to the refresh is shared by all of them.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/presentation.h"
#include "platform/core/scaler.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_presenters.h"

namespace {

using sdl::Clock;

constexpr int kDefaultRefreshRate = 60;
// A lost device is waited for in steps of about 1 ms, for at most 32 ms.
constexpr auto kDeviceLossStep = std::chrono::milliseconds(1);
constexpr auto kDeviceLossLimit = std::chrono::milliseconds(32);
// Frames per check that a renderer's vsync really waits: a run of frames faster than
// nine tenths of the refresh means it does not, and the display paces itself.
constexpr int kVsyncCheckFrames = 30;

enum class Path { Surface, Renderer, WaylandBuffers };

struct Display {
  SDL_Window* window = nullptr;
  Uint32 windowId = 0;
  Path path = Path::Surface;
};

Display display;
sdl::Pacing pacing;

bool ShowPicture(bool paced) {
  switch (display.path) {
    case Path::Surface: return sdl::surface_presenter::Present(paced);
    case Path::Renderer: return sdl::renderer_presenter::Present(paced);
    case Path::WaylandBuffers: return sdl::wayland_presenter::Present(paced);
  }
  return false;
}

void ClosePresenters() {
  sdl::surface_presenter::Close();
  sdl::wayland_presenter::Close();
  sdl::renderer_presenter::Close();
}

// The display window's one teardown, in its one order: the presenters let go of it, then it is
// destroyed. On X11 it is withdrawn while still full screen first: SDL 3 destroys a full-screen
// window by taking it out of full screen, which has the window manager resize the frame around
// it, and then withdrawing it, which has the manager take that frame down; SDL then reads the
// resize and asks about the frame, which is often gone by then (an X error on the frame window,
// seen under openbox). Withdrawn first, the window is never resized inside its frame. SDL 2
// leaves full screen on hiding as it does on destroying.
void DestroyDisplayWindow() {
  ClosePresenters();
  if (!display.window) return;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "x11") SDL_HideWindow(display.window);
  SDL_DestroyWindow(display.window);
  display.window = nullptr;
}

void DiscardDisplay() {
  DestroyDisplayWindow();
  display = Display{};
  pacing = sdl::Pacing{};
}

// After each frame shown: the next deadline, or a check that the renderer's vsync really held
// the frames back (it does not on virtual and software displays).
void FrameShown() {
  pacing.lastShown = Clock::now();
  if (pacing.selfPaced) {
    pacing.deadline += pacing.period;
    return;
  }
  if (!pacing.rendererWaits) return;
  const auto now = Clock::now();
  if (pacing.checkedFrames == 0) pacing.checkStart = now;
  if (++pacing.checkedFrames <= kVsyncCheckFrames) return;
  if ((now - pacing.checkStart) * 10 < pacing.period * kVsyncCheckFrames * 9) {
    pacing.selfPaced = true;
    pacing.deadline = now + pacing.period;
  }
  pacing.checkedFrames = 0;
}

void LoseDisplay() {
  core::SetDisplayActive(false);
  core::OnInputLost();
}

}  // namespace

namespace sdl {

Uint32 DisplayWindowId() { return display.windowId; }

void OnDisplayWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      LoseDisplay();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      sdl::surface_presenter::RepaintAll();
      if (core::DisplayOpen()) core::SetDisplayActive(true);
      break;
    // The window system may have dropped what the window showed, or resized it: the next frame
    // paints it whole.
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      sdl::surface_presenter::RepaintAll();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      sdl::surface_presenter::Resized();
      break;
    default:
      break;  // close requests are ignored
  }
}

void OnRenderDeviceReset() { renderer_presenter::DeviceReset(); }

Pacing& DisplayPacing() { return pacing; }

// A frame later than one whole refresh starts a new run of deadlines instead of hurrying to
// catch up.
void AwaitRefresh() {
  if (!pacing.selfPaced) {
    // Until the renderer's vsync has proved itself, never more than two frames per refresh.
    if (pacing.rendererWaits) std::this_thread::sleep_until(pacing.lastShown + pacing.period / 2);
    return;
  }
  const auto now = Clock::now();
  if (pacing.deadline == Clock::time_point{} || now > pacing.deadline + pacing.period) {
    pacing.deadline = now;
  } else if (now < pacing.deadline) {
    std::this_thread::sleep_until(pacing.deadline);
  }
}

void AimPicture(PictureAim& aim, int width, int height) {
  const core::ScreenRect target =
      core::Letterbox(width, height, core::kScreenWidth, core::kScreenHeight);
  if (!(target == aim.target)) {
    aim.target = target;
    aim.scaler.Prepare(core::kScreenWidth, core::kScreenHeight, target.w, target.h);
  }
}

void PictureInto(PictureAim& aim, uint32_t* rows, int pitch) {
  const uint32_t* pixels = core::Framebuffer();
  if (aim.target.w == core::kScreenWidth && aim.target.h == core::kScreenHeight) {
    for (int y = 0; y < core::kScreenHeight; ++y)
      std::memcpy(reinterpret_cast<uint8_t*>(rows) + static_cast<ptrdiff_t>(y) * pitch,
                  pixels + y * core::kScreenWidth, kFramebufferPitch);
  } else {
    aim.scaler.Scale(pixels, kFramebufferPitch, rows, pitch);
  }
}

}  // namespace sdl

int OpenDisplay(int width, int height, int depth, std::u16string_view title, int syncMode,
                int refreshRate) {
  CloseDisplay();
  pacing = sdl::Pacing{};
  sdl::ResumeGamepads();
  if (width != core::kScreenWidth || height != core::kScreenHeight) return 0;
  if (depth != 16 && depth != 32) return 0;
  SDL_DisplayMode desktop;
  if (!sdl::StartVideo() || sdl::WaylandConnectionLost() ||
      SDL_GetDesktopDisplayMode(0, &desktop) != 0)
    return 0;

  // Before the display window exists: taking a window down makes SDL re-apply the full-screen
  // state of every other window, which unsettles a display window still being mapped.
  sdl::HideDesktopWindows();
  const core::GraphicsFacts& facts = sdl::GraphicsFacts();
  const core::PresentationChoice choice =
      core::ChoosePresentation(facts, desktop.w == width && desktop.h == height);
  const bool onX11 = facts.videoDriver == "x11";
  const bool onWayland = facts.videoDriver == "wayland";
  // The window's pixels are the screen's real ones also on scaled Wayland outputs.
  const std::string caption = Utf16ToUtf8(title);
  const auto makeWindow = [&](Uint32 extraFlags) {
    display.window = SDL_CreateWindow(
        caption.c_str(), SDL_WINDOWPOS_UNDEFINED_DISPLAY(0), SDL_WINDOWPOS_UNDEFINED_DISPLAY(0),
        width, height,
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | extraFlags);
    return display.window != nullptr;
  };

  // The renderer first where it was chosen. A renderer that needs OpenGL is tried only on a
  // window made for OpenGL (or OpenGL ES, with the profile asked for before the window exists):
  // SDL would otherwise re-create the window behind the game's back, which can wait for ever on
  // a map notification under some window managers. Where the game chose OpenGL itself and the
  // context turns out to draw on the processor (Mesa's software rasterisers), the processor
  // path is the cheaper one and takes over.
  display.path = Path::Surface;
  bool presenting = false;
  if (choice.path == core::Presentation::Renderer) {
    const bool openGl = sdl::renderer_presenter::PrepareWindow(choice.renderer);
    const bool ownChoice = facts.requestedRenderer.empty();
    if (makeWindow(openGl ? SDL_WINDOW_OPENGL : 0) &&
        sdl::renderer_presenter::Open(display.window, choice.renderer, syncMode != 0) &&
        !(ownChoice && (onX11 || onWayland) && sdl::renderer_presenter::DrawsInSoftware())) {
      display.path = Path::Renderer;
      presenting = true;
    } else if (onX11 || onWayland) {
      DestroyDisplayWindow();
    }
  }
  // Then the processor: the game's own shared-memory buffers on Wayland (on a window without
  // EGL where SDL can make one), the window surface elsewhere. On X11 the surface is the one
  // in shared memory, never one drawn through OpenGL.
  if (!presenting && onWayland) {
    const Uint32 plainFlag = sdl::PlainWaylandWindowFlag();
    if (!(plainFlag != 0 && makeWindow(plainFlag)) && !makeWindow(0)) return 0;
    presenting = sdl::wayland_presenter::Open(display.window);
    if (presenting) display.path = Path::WaylandBuffers;
    else if (SDL_GetWindowFlags(display.window) & SDL_WINDOW_VULKAN) DestroyDisplayWindow();
  }
  if (!presenting) {
    // At override priority, so that SDL_FRAMEBUFFER_ACCELERATION in the environment cannot
    // put an OpenGL surface (or a crash of one) behind the window.
    const std::string acceleration = onX11 ? "0" : choice.framebufferAcceleration;
    if (!acceleration.empty())
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, acceleration.c_str(),
                              SDL_HINT_OVERRIDE);
    if (!display.window && !makeWindow(0)) return 0;
    if (!sdl::surface_presenter::Open(display.window)) {
      DiscardDisplay();
      return 0;
    }
  }
  display.windowId = SDL_GetWindowID(display.window);

  const int rate = desktop.refresh_rate > 0 ? desktop.refresh_rate
                   : refreshRate > 0        ? refreshRate
                                            : kDefaultRefreshRate;
  pacing.period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  pacing.selfPaced = syncMode != 0 && !pacing.rendererWaits && display.path != Path::WaylandBuffers;

  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(display.window);
  sdl::ApplyMouseCapture();
  core::SetDisplayOpen(true);
  // Black at once, not whatever the window held, while the sprites are made.
  ShowPicture(false);
  return 1;
}

void CloseDisplay() {
  core::ReleaseAllSprites();
  if (display.window) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    DiscardDisplay();
    SDL_ShowCursor(SDL_ENABLE);
    core::OnInputLost();
    sdl::PauseGamepads();
  }
  core::SetDisplayOpen(false);
}

int PresentFrame() {
  sdl::HandlePendingEvents();
  if (!IsDisplayActive() || !display.window) return 0;
  bool shown = ShowPicture(true);
  const auto giveUp = Clock::now() + kDeviceLossLimit;
  while (!shown && Clock::now() < giveUp) {
    std::this_thread::sleep_for(kDeviceLossStep);
    sdl::HandlePendingEvents();
    if (!IsDisplayActive()) return 0;
    shown = ShowPicture(false);
  }
  if (!shown) {
    core::GiveUpDisplay();
    return 0;
  }
  core::NoteFrameShown();
  FrameShown();
  return 1;
}

void ReleaseDisplayDevice() {
  CloseDisplay();
  sdl::StopVideo();
}
