// The full-screen display: a desktop-sized window (never a video-mode switch) showing the
// 1024 x 768 framebuffer, letterboxed in black, one frame per refresh. The picture is scaled on
// the processor straight into the window surface, or by an accelerated renderer where a
// graphics processor is known to be there.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/presentation.h"
#include "platform/core/scaler.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_surface_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRefreshRate = 60;
// A lost device is waited for in steps of about 1 ms, for at most 32 ms.
constexpr auto kDeviceLossStep = std::chrono::milliseconds(1);
constexpr auto kDeviceLossLimit = std::chrono::milliseconds(32);
// Frames per check that a renderer's vsync really waits: a run of frames faster than
// nine tenths of the refresh means it does not, and the display paces itself.
constexpr int kVsyncCheckFrames = 30;
constexpr uint32_t kFramebufferFormat = SDL_PIXELFORMAT_RGB888;
constexpr int kFramebufferPitch = core::kScreenWidth * 4;

enum class Path {
  Surface,         // the picture, copied or scaled on the processor, into the window surface
  Renderer,        // a streaming texture scaled by a renderer
  WaylandBuffers,  // scaled on the processor into the game's own buffers of a Wayland surface
};

struct Display {
  SDL_Window* window = nullptr;
  Uint32 windowId = 0;
  Path path = Path::Surface;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool texturesLost = false;
  // The window surface as last painted: a new or resized surface, or one whose contents the
  // window system dropped, is painted whole (black bars included) before the picture.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  Uint32 surfaceFormat = 0;
  bool repaintAll = true;
  // The window was resized: SDL replaces the surface at the next SDL_GetWindowSurface.
  bool surfaceResized = false;
  // The game draws straight into the window surface (it has the framebuffer's exact layout).
  bool drawsInSurface = false;
  core::ScreenRect target;  // where the picture lands in the window surface
  core::Scaler scaler;      // prepared for target's size
  std::vector<uint32_t> converted;  // the scaled picture, for surfaces of other formats
  bool rendererWaits = false;      // the renderer was made with vsync and says it has it
  bool selfPaced = false;          // PresentFrame waits for the refresh deadline itself
  Clock::duration period{};
  Clock::time_point deadline{};
  Clock::time_point lastShown{};
  int checkedFrames = 0;
  Clock::time_point checkStart{};
};

Display display;

void AwaitRefresh();

// Makes the picture in target-sized 0x00RRGGBB rows: the framebuffer itself or scaled.
void PictureInto(uint32_t* rows, int pitch) {
  const uint32_t* pixels = core::Framebuffer();
  if (display.target.w == core::kScreenWidth && display.target.h == core::kScreenHeight) {
    for (int y = 0; y < core::kScreenHeight; ++y)
      std::memcpy(reinterpret_cast<uint8_t*>(rows) + static_cast<ptrdiff_t>(y) * pitch,
                  pixels + y * core::kScreenWidth, kFramebufferPitch);
  } else {
    display.scaler.Scale(pixels, kFramebufferPitch, rows, pitch);
  }
}

// Aims the picture at the middle of a width x height area, aspect kept.
void AimPicture(int width, int height) {
  const core::ScreenRect target =
      core::Letterbox(width, height, core::kScreenWidth, core::kScreenHeight);
  if (!(target == display.target)) {
    display.target = target;
    display.scaler.Prepare(core::kScreenWidth, core::kScreenHeight, target.w, target.h);
  }
}

// A surface the compositor can draw into as it is: the framebuffer's size, format and pitch.
bool FramebufferLayout(const SDL_Surface* surface) {
  return surface->w == core::kScreenWidth && surface->h == core::kScreenHeight &&
         surface->pitch == kFramebufferPitch && sdl::TakesPicturePixels(surface->format->format) &&
         !SDL_MUSTLOCK(surface);
}

// The game draws into its own memory again, with the picture drawn so far.
void StopDrawingInSurface() {
  if (display.drawsInSurface) core::UseFramebufferMemory(nullptr);
  display.drawsInSurface = false;
}

// Both paths make the picture first and wait for the refresh (when `paced`) only right before
// handing it over, so the moment a frame reaches the screen does not wander with the time
// spent scaling it.
bool PresentThroughSurface(bool paced) {
  // Before SDL replaces a resized window's surface, the picture leaves it.
  if (display.surfaceResized) StopDrawingInSurface();
  display.surfaceResized = false;
  SDL_Surface* surface = SDL_GetWindowSurface(display.window);
  if (!surface) {
    StopDrawingInSurface();
    return false;
  }
  const bool fresh = display.repaintAll || surface != display.surface ||
                     surface->w != display.surfaceWidth || surface->h != display.surfaceHeight ||
                     surface->format->format != display.surfaceFormat;
  if (fresh) {
    AimPicture(surface->w, surface->h);
    display.surface = surface;
    display.surfaceWidth = surface->w;
    display.surfaceHeight = surface->h;
    display.surfaceFormat = surface->format->format;
  }
  if (FramebufferLayout(surface)) {
    // The game's next frames are drawn where the screen takes them from; this one moves over
    // (nothing to move once it is drawn there).
    core::UseFramebufferMemory(static_cast<uint32_t*>(surface->pixels));
    display.drawsInSurface = true;
    if (paced) AwaitRefresh();
    const bool shown = SDL_UpdateWindowSurface(display.window) == 0;
    if (shown) display.repaintAll = false;
    return shown;
  }
  StopDrawingInSurface();
  const core::ScreenRect& target = display.target;
  if (!sdl::WritePicture(surface, target, fresh, PictureInto, display.converted)) return false;
  // Only the picture's rows change from frame to frame; bars above and below it stay as they
  // were painted. The rows go over whole, bars beside the picture included: an X server copies
  // an update spanning whole rows of the shared image as one plain memory copy per row, and
  // part of a row through a slower general blit (measured in Xvfb at 1920 x 1080: 4.6% of a
  // core for the whole rows, 7.5% for the picture alone).
  const SDL_Rect changed{0, target.y, surface->w, target.h};
  if (paced) AwaitRefresh();
  const bool shown = fresh || target.w <= 0 || target.h <= 0
                         ? SDL_UpdateWindowSurface(display.window) == 0
                         : SDL_UpdateWindowSurfaceRects(display.window, &changed, 1) == 0;
  if (shown) display.repaintAll = false;
  return shown;
}

// The buffers start black, and the picture's place changes only with their size, so the bars
// are never painted again.
bool PresentThroughWaylandBuffers(bool paced) {
  sdl::WaylandFrame frame;
  if (!sdl::WaylandBeginFrame(frame)) return false;
  AimPicture(frame.width, frame.height);
  const core::ScreenRect& target = display.target;
  if (target.w > 0 && target.h > 0)
    PictureInto(frame.pixels + static_cast<ptrdiff_t>(target.y) * (frame.pitch / 4) + target.x,
                frame.pitch);
  const SDL_Rect changed{target.x, target.y, target.w, target.h};
  if (paced) {
    // Paced by the compositor's calls for frames while it makes them; a compositor that stops
    // calling (a hidden or unresponsive output) is given two refreshes, then the display paces
    // itself until the calls come again.
    if (sdl::WaylandAwaitFrameCall(display.selfPaced ? Clock::time_point{}
                                                     : sdl::WaylandLastCommit() + 2 * display.period)) {
      display.selfPaced = false;
    } else if (!display.selfPaced) {
      display.selfPaced = true;
      display.deadline = Clock::time_point{};
    } else {
      AwaitRefresh();
    }
  }
  return sdl::WaylandFinishFrame(changed);
}

bool MakeTexture() {
  display.texture = SDL_CreateTexture(display.renderer, kFramebufferFormat,
                                      SDL_TEXTUREACCESS_STREAMING, core::kScreenWidth,
                                      core::kScreenHeight);
  return display.texture != nullptr &&
         SDL_SetTextureBlendMode(display.texture, SDL_BLENDMODE_NONE) == 0;
}

bool PresentThroughRenderer(bool paced) {
  if (display.texturesLost) {
    if (display.texture) SDL_DestroyTexture(display.texture);
    display.texture = nullptr;
    if (!MakeTexture()) return false;
    display.texturesLost = false;
  }
  if (!display.texture) return false;
  if (SDL_UpdateTexture(display.texture, nullptr, core::Framebuffer(), kFramebufferPitch) != 0 ||
      SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
      SDL_RenderClear(display.renderer) != 0 ||
      SDL_RenderCopy(display.renderer, display.texture, nullptr, nullptr) != 0)
    return false;
  if (paced) AwaitRefresh();
  SDL_RenderPresent(display.renderer);
  return true;
}

bool ShowPicture(bool paced) {
  switch (display.path) {
    case Path::Surface: return PresentThroughSurface(paced);
    case Path::Renderer: return PresentThroughRenderer(paced);
    case Path::WaylandBuffers: return PresentThroughWaylandBuffers(paced);
  }
  return false;
}

// Index of the render driver with that name, -1 when this SDL has none.
int RenderDriverIndex(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

// The renderer of the presentation choice, with vsync when asked; false when this SDL or this
// machine cannot make it (the processor path then takes over).
bool OpenRenderer(const std::string& name, bool vsync) {
  const int index = RenderDriverIndex(name);
  if (index < 0 && !name.empty()) return false;
  if (vsync) {
    display.renderer = SDL_CreateRenderer(display.window, index, SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info;
    display.rendererWaits = display.renderer && SDL_GetRendererInfo(display.renderer, &info) == 0 &&
                            (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  if (!display.renderer) display.renderer = SDL_CreateRenderer(display.window, index, 0);
  if (display.renderer &&
      SDL_RenderSetLogicalSize(display.renderer, core::kScreenWidth, core::kScreenHeight) == 0 &&
      MakeTexture())
    return true;
  if (display.texture) SDL_DestroyTexture(display.texture);
  if (display.renderer) SDL_DestroyRenderer(display.renderer);
  display.texture = nullptr;
  display.renderer = nullptr;
  display.rendererWaits = false;
  return false;
}

// Renderers that draw through OpenGL need a window made for it, with the profile they will
// ask for (desktop OpenGL, or OpenGL ES 2 or 1.1); false for renderers that need no OpenGL.
bool PrepareOpenGl(std::string_view renderer) {
  struct Profile {
    std::string_view renderer;
    int mask, major, minor;
  };
  constexpr Profile kProfiles[] = {
      {"opengl", 0, 2, 1},
      {"opengles2", SDL_GL_CONTEXT_PROFILE_ES, 2, 0},
      {"opengles", SDL_GL_CONTEXT_PROFILE_ES, 1, 1},
  };
  for (const Profile& profile : kProfiles) {
    if (profile.renderer != renderer) continue;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile.mask);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, profile.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile.minor);
    return true;
  }
  return false;
}

void DiscardDisplay() {
  StopDrawingInSurface();
  sdl::WaylandBuffersClose();
  if (display.texture) SDL_DestroyTexture(display.texture);
  if (display.renderer) SDL_DestroyRenderer(display.renderer);
  if (display.window) SDL_DestroyWindow(display.window);
  display = Display{};
}

// Sleeps until the next refresh deadline when the display paces itself. A frame later than
// one whole refresh starts a new run of deadlines instead of hurrying to catch up.
void AwaitRefresh() {
  if (!display.selfPaced) {
    // Until the renderer's vsync has proved itself, never more than two frames per refresh.
    if (display.rendererWaits) std::this_thread::sleep_until(display.lastShown + display.period / 2);
    return;
  }
  const auto now = Clock::now();
  if (display.deadline == Clock::time_point{} || now > display.deadline + display.period) {
    display.deadline = now;
  } else if (now < display.deadline) {
    std::this_thread::sleep_until(display.deadline);
  }
}

// After each frame shown: the next deadline, or a check that the renderer's vsync really held
// the frames back (it does not on virtual and software displays).
void FrameShown() {
  display.lastShown = Clock::now();
  if (display.selfPaced) {
    display.deadline += display.period;
    return;
  }
  if (!display.rendererWaits) return;
  const auto now = Clock::now();
  if (display.checkedFrames == 0) display.checkStart = now;
  if (++display.checkedFrames <= kVsyncCheckFrames) return;
  if ((now - display.checkStart) * 10 < display.period * kVsyncCheckFrames * 9) {
    display.selfPaced = true;
    display.deadline = now + display.period;
  }
  display.checkedFrames = 0;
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
      display.repaintAll = true;
      if (core::DisplayOpen()) core::SetDisplayActive(true);
      break;
    // The window system may have dropped what the window showed, or resized it: the next frame
    // paints it whole.
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      display.repaintAll = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      display.repaintAll = true;
      display.surfaceResized = true;
      break;
    default:
      break;  // close requests are ignored
  }
}

void OnRenderDeviceReset() { display.texturesLost = true; }

}  // namespace sdl

int OpenDisplay(int width, int height, int depth, std::u16string_view title, int syncMode,
                int refreshRate) {
  CloseDisplay();
  sdl::ResumeGamepads();
  if (width != core::kScreenWidth || height != core::kScreenHeight) return 0;
  if (depth != 16 && depth != 32) return 0;
  SDL_DisplayMode desktop;
  if (!sdl::StartVideo() || sdl::WaylandConnectionLost() ||
      SDL_GetDesktopDisplayMode(0, &desktop) != 0)
    return 0;

  // Before the display window exists: hiding a window makes SDL re-apply the full-screen
  // state of every other window, which unsettles a display window still being mapped.
  sdl::HideDesktopWindows();
  const core::PresentationChoice choice = core::ChoosePresentation(
      sdl::GraphicsFacts(), desktop.w == width && desktop.h == height);
  if (!choice.framebufferAcceleration.empty())
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, choice.framebufferAcceleration.c_str());
  // A renderer that needs OpenGL would re-create the window behind SDL's back, which can wait
  // for ever on a map notification under some window managers, so the window is made for
  // OpenGL (or OpenGL ES, with the profile asked for before the window exists) from the start.
  // The window's pixels are the screen's real ones also on scaled Wayland outputs.
  const bool wantRenderer = choice.path == core::Presentation::Renderer;
  const std::string caption = Utf16ToUtf8(title);
  const auto makeWindow = [&](Uint32 extraFlags) {
    display.window = SDL_CreateWindow(
        caption.c_str(), SDL_WINDOWPOS_UNDEFINED_DISPLAY(0), SDL_WINDOWPOS_UNDEFINED_DISPLAY(0),
        width, height, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
    return display.window != nullptr;
  };
  const bool madeForOpenGl = wantRenderer && PrepareOpenGl(choice.renderer) &&
                             makeWindow(SDL_WINDOW_OPENGL);
  // The game's own Wayland buffers want a window without EGL where SDL can make one.
  const bool ownBuffers = choice.path == core::Presentation::WaylandBuffers;
  const Uint32 plainFlag = ownBuffers ? sdl::PlainWaylandWindowFlag() : 0;
  if (!madeForOpenGl && !(plainFlag != 0 && makeWindow(plainFlag)) && !makeWindow(0)) return 0;
  // Each path falls back on the next one this machine can give: the game's own Wayland
  // buffers, then a renderer, then the window surface. A window made without EGL serves only
  // the first.
  display.path = Path::Surface;
  if (ownBuffers && sdl::WaylandBuffersOpen(display.window)) {
    display.path = Path::WaylandBuffers;
  } else {
    if (SDL_GetWindowFlags(display.window) & SDL_WINDOW_VULKAN) {
      SDL_DestroyWindow(display.window);
      if (!makeWindow(0)) return 0;
    }
    if ((wantRenderer || ownBuffers) && OpenRenderer(choice.renderer, syncMode != 0))
      display.path = Path::Renderer;
  }
  display.windowId = SDL_GetWindowID(display.window);
  if (display.path == Path::Surface && SDL_GetWindowSurface(display.window) == nullptr) {
    DiscardDisplay();
    return 0;
  }

  const int rate = desktop.refresh_rate > 0 ? desktop.refresh_rate
                   : refreshRate > 0        ? refreshRate
                                            : kDefaultRefreshRate;
  display.period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  display.selfPaced = syncMode != 0 && !display.rendererWaits && display.path != Path::WaylandBuffers;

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
