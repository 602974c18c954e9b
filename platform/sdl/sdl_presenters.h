// The presenters: the three ways the picture reaches the display's window. The display
// (sdl_display.cpp) chooses one when it opens and falls back on the next where one cannot be
// had. Each keeps the same small contract:
//
//   Open(window, ...)  takes the window; false when this window or machine cannot give it
//   Present(paced)     hands the framebuffer's picture over, waiting for the refresh right
//                      before that when `paced`; false when the window system refused it
//   Close()            lets go of all it holds; called before the window is destroyed
//
// The surface presenter copies or scales the picture on the processor into SDL's window
// surface (X11's shared memory); the renderer presenter has an SDL renderer scale a streaming
// texture (a graphics processor); the Wayland presenter scales on the processor into the
// game's own shared-memory buffers of the window's Wayland surface.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/display_state.h"
#include "platform/core/scaler.h"

namespace sdl {

using Clock = std::chrono::steady_clock;

// Bytes per row of the 1024 x 768 framebuffer (0x00RRGGBB pixels).
constexpr int kFramebufferPitch = core::kScreenWidth * 4;

// How the display keeps to the refresh: by a renderer's vsync, by the compositor's calls for
// frames, or by sleeping to deadlines of its own.
struct Pacing {
  Clock::duration period{};
  bool selfPaced = false;      // the display sleeps until the refresh deadline itself
  bool rendererWaits = false;  // the renderer was made with vsync and says it has it
  Clock::time_point deadline{};
  Clock::time_point lastShown{};
  int checkedFrames = 0;
  Clock::time_point checkStart{};
};

Pacing& DisplayPacing();

// Sleeps until the next refresh deadline where the display paces itself.
void AwaitRefresh();

// The picture aimed at an area of the window: where it lands, aspect kept, and the scaler
// prepared for that size.
struct PictureAim {
  core::ScreenRect target;
  core::Scaler scaler;
};

// Aims the picture at the middle of a width x height area.
void AimPicture(PictureAim& aim, int width, int height);

// Makes the picture in target-sized 0x00RRGGBB rows, `pitch` bytes apart: the framebuffer
// itself or scaled.
void PictureInto(PictureAim& aim, uint32_t* rows, int pitch);

namespace surface_presenter {
bool Open(SDL_Window* window);
bool Present(bool paced);
void Close();
// The window system may have dropped what the window showed: the next frame paints it whole.
void RepaintAll();
// The window was resized: SDL replaces its surface at the next SDL_GetWindowSurface.
void Resized();
}  // namespace surface_presenter

namespace renderer_presenter {
// Renderers that draw through OpenGL need a window made for it, with the profile they will
// ask for (desktop OpenGL, or OpenGL ES 2 or 1.1): sets it, and says whether the window must
// be an OpenGL one.
bool PrepareWindow(std::string_view renderer);
// The renderer of that name (SDL's choice when empty), with vsync when asked.
bool Open(SDL_Window* window, const std::string& renderer, bool vsync);
// True when the open renderer draws on the processor after all: SDL's software renderer, or
// OpenGL through Mesa's software rasterisers (llvmpipe, softpipe).
bool DrawsInSoftware();
bool Present(bool paced);
void Close();
// The renderer lost its textures (a device reset): the next frame makes them again.
void DeviceReset();
}  // namespace renderer_presenter

namespace wayland_presenter {
bool Open(SDL_Window* window);
bool Present(bool paced);
void Close();
}  // namespace wayland_presenter

}  // namespace sdl
