// The full-screen display: a desktop-sized window (never a video-mode switch) showing the
// 1024 x 768 framebuffer, letterboxed in black, one frame per refresh.
#include <SDL.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/sdl/sdl_backend.h"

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
  Surface,   // the window is exactly the picture's size: copy into the window surface
  Renderer,  // any other size: a streaming texture scaled by the renderer
};

struct Display {
  SDL_Window* window = nullptr;
  Uint32 windowId = 0;
  Path path = Path::Surface;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool texturesLost = false;
  SDL_Surface* picture = nullptr;  // the framebuffer as a surface, for scaled blits
  bool rendererWaits = false;      // the renderer was made with vsync and says it has it
  bool selfPaced = false;          // PresentFrame waits for the refresh deadline itself
  Clock::duration period{};
  Clock::time_point deadline{};
  Clock::time_point lastShown{};
  int checkedFrames = 0;
  Clock::time_point checkStart{};
};

Display display;

// The largest rectangle of the picture's aspect inside width x height, centred.
SDL_Rect Letterbox(int width, int height) {
  const long long scaledWidth = static_cast<long long>(height) * core::kScreenWidth;
  const long long scaledHeight = static_cast<long long>(width) * core::kScreenHeight;
  SDL_Rect rect{0, 0, width, height};
  if (scaledWidth < scaledHeight) {
    rect.w = static_cast<int>(scaledWidth / core::kScreenHeight);
  } else {
    rect.h = static_cast<int>(scaledHeight / core::kScreenWidth);
  }
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

bool PresentThroughSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(display.window);
  if (!surface) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  // Taking the framebuffer completes the frame's queued drawing, also for the scaled blit of
  // display.picture, which wraps the same pixels.
  const uint32_t* pixels = core::Framebuffer();
  int result = 0;
  if (surface->w == core::kScreenWidth && surface->h == core::kScreenHeight) {
    // Same format: a plain copy of the rows; a 16-bit desktop converts on the way.
    result = SDL_ConvertPixels(core::kScreenWidth, core::kScreenHeight, kFramebufferFormat,
                               pixels, kFramebufferPitch, surface->format->format,
                               surface->pixels, surface->pitch);
  } else {
    // The window manager gave the window another size after all.
    SDL_Rect target = Letterbox(surface->w, surface->h);
    result = SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (result == 0) result = SDL_BlitScaled(display.picture, nullptr, surface, &target);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return result == 0 && SDL_UpdateWindowSurface(display.window) == 0;
}

bool MakeTexture() {
  display.texture = SDL_CreateTexture(display.renderer, kFramebufferFormat,
                                      SDL_TEXTUREACCESS_STREAMING, core::kScreenWidth,
                                      core::kScreenHeight);
  return display.texture != nullptr &&
         SDL_SetTextureBlendMode(display.texture, SDL_BLENDMODE_NONE) == 0;
}

bool PresentThroughRenderer() {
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
  SDL_RenderPresent(display.renderer);
  return true;
}

bool ShowPicture() {
  return display.path == Path::Surface ? PresentThroughSurface() : PresentThroughRenderer();
}

// Index of the render driver with that name, -1 when this SDL has none.
int RenderDriverIndex(std::string_view name) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

// True when the current OpenGL context rasterises on the processor (Mesa's llvmpipe,
// softpipe, swrast): scaling through it costs more than SDL's own software renderer.
bool OpenGlRunsOnProcessor() {
  constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return false;
  const std::string_view renderer(name);
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast"})
    if (renderer.find(soft) != std::string_view::npos) return true;
  return false;
}

// OpenGL on a window made for it when a graphics processor does the work, else the software
// renderer: both take the window as it is (other drivers would re-create it).
bool OpenRenderer(bool vsync) {
  const bool openGlWindow = (SDL_GetWindowFlags(display.window) & SDL_WINDOW_OPENGL) != 0;
  const int openGl = openGlWindow ? RenderDriverIndex("opengl") : -1;
  if (openGl >= 0 && vsync) {
    display.renderer = SDL_CreateRenderer(display.window, openGl, SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info;
    display.rendererWaits = display.renderer && SDL_GetRendererInfo(display.renderer, &info) == 0 &&
                            (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  if (!display.renderer && openGl >= 0) display.renderer = SDL_CreateRenderer(display.window, openGl, 0);
  if (display.renderer && OpenGlRunsOnProcessor()) {
    SDL_DestroyRenderer(display.renderer);
    display.renderer = nullptr;
    display.rendererWaits = false;
  }
  if (!display.renderer)
    display.renderer = SDL_CreateRenderer(display.window, RenderDriverIndex("software"), 0);
  if (!display.renderer) return false;
  return SDL_RenderSetLogicalSize(display.renderer, core::kScreenWidth, core::kScreenHeight) == 0 &&
         MakeTexture();
}

void DiscardDisplay() {
  if (display.texture) SDL_DestroyTexture(display.texture);
  if (display.renderer) SDL_DestroyRenderer(display.renderer);
  if (display.picture) SDL_FreeSurface(display.picture);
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
      if (core::DisplayOpen()) core::SetDisplayActive(true);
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
  if (width != core::kScreenWidth || height != core::kScreenHeight) return 0;
  if (depth != 16 && depth != 32) return 0;
  SDL_DisplayMode desktop;
  if (!sdl::StartVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 0;

  // Before the display window exists: hiding a window makes SDL re-apply the full-screen
  // state of every other window, which unsettles a display window still being mapped.
  sdl::HideDesktopWindows();
  // A screen of the picture's size takes the picture as it is, through the window surface;
  // any other size is scaled by a renderer. A renderer that needs OpenGL would otherwise
  // re-create the window behind SDL's back, which can wait for ever on a map notification
  // under some window managers, so the window is made for OpenGL from the start.
  const bool exactScreen = desktop.w == width && desktop.h == height;
  const std::string caption = Utf16ToUtf8(title);
  const auto makeWindow = [&](Uint32 extraFlags) {
    display.window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED_DISPLAY(0),
                                      SDL_WINDOWPOS_UNDEFINED_DISPLAY(0), width, height,
                                      SDL_WINDOW_FULLSCREEN_DESKTOP | extraFlags);
    return display.window != nullptr;
  };
  const bool madeForOpenGl = !exactScreen && makeWindow(SDL_WINDOW_OPENGL);
  if (!madeForOpenGl && !makeWindow(0)) return 0;
  display.windowId = SDL_GetWindowID(display.window);
  display.picture = SDL_CreateRGBSurfaceWithFormatFrom(core::Framebuffer(), core::kScreenWidth,
                                                       core::kScreenHeight, 32, kFramebufferPitch,
                                                       kFramebufferFormat);
  bool ready = false;
  if (exactScreen) {
    display.path = Path::Surface;
    ready = SDL_GetWindowSurface(display.window) != nullptr;
  }
  if (!ready) {
    display.path = Path::Renderer;
    ready = OpenRenderer(syncMode != 0);
  }
  if (!ready || !display.picture) {
    DiscardDisplay();
    return 0;
  }

  const int rate = desktop.refresh_rate > 0 ? desktop.refresh_rate
                   : refreshRate > 0        ? refreshRate
                                            : kDefaultRefreshRate;
  display.period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  display.selfPaced = syncMode != 0 && !display.rendererWaits;

  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(display.window);
  sdl::ApplyMouseCapture();
  core::SetDisplayOpen(true);
  // Black at once, not whatever the window held, while the sprites are made.
  ShowPicture();
  return 1;
}

void CloseDisplay() {
  core::ReleaseAllSprites();
  if (display.window) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    DiscardDisplay();
    SDL_ShowCursor(SDL_ENABLE);
    core::OnInputLost();
  }
  core::SetDisplayOpen(false);
}

int PresentFrame() {
  sdl::HandlePendingEvents();
  if (!IsDisplayActive() || !display.window) return 0;
  AwaitRefresh();
  bool shown = ShowPicture();
  const auto giveUp = Clock::now() + kDeviceLossLimit;
  while (!shown && Clock::now() < giveUp) {
    std::this_thread::sleep_for(kDeviceLossStep);
    sdl::HandlePendingEvents();
    if (!IsDisplayActive()) return 0;
    shown = ShowPicture();
  }
  if (!shown) {
    LoseDisplay();
    return 0;
  }
  FrameShown();
  return 1;
}

void ReleaseDisplayDevice() {
  CloseDisplay();
  sdl::StopVideo();
}
