// The renderer presenter: an SDL renderer (OpenGL or OpenGL ES where a graphics processor is
// known, or whatever SDL offers on drivers without a window surface) scales one 1024 x 768
// streaming texture to the window, letterboxed, with vsync where it works.
#include <SDL.h>

#include "platform/core/display_state.h"
#include "platform/sdl/sdl_presenters.h"

namespace {

// Uploads the framebuffer into a streaming texture each frame and has an SDL renderer stretch it
// over the window. PrepareWindow comes before the window exists, Open makes renderer and texture,
// Present draws a frame, and Close frees both. They share one `presenter`, so a single window is
// served at a time. DeviceReset only leaves a mark there, which the next Present acts on.
constexpr uint32_t kFramebufferFormat = SDL_PIXELFORMAT_RGB888;

struct RendererPresenter {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Stays set until MakeTexture succeeds, so a rebuild that fails is tried again at the next
  // Present.
  bool texturesLost = false;
};

RendererPresenter presenter;

// When only the blend mode is refused, the texture stays in `presenter` for Close or the next
// rebuild to destroy.
bool MakeTexture() {
  presenter.texture = SDL_CreateTexture(presenter.renderer, kFramebufferFormat,
                                        SDL_TEXTUREACCESS_STREAMING, core::kScreenWidth,
                                        core::kScreenHeight);
  return presenter.texture != nullptr &&
         SDL_SetTextureBlendMode(presenter.texture, SDL_BLENDMODE_NONE) == 0;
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

}  // namespace

namespace sdl::renderer_presenter {

// SDL reads these attributes when it creates the window, so they must be set before that.
// "opengles2" asks for ES 2.0 and gives true; "software" or an empty name matches no row, sets
// nothing and gives false.
bool PrepareWindow(std::string_view renderer) {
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

// False when this SDL or this machine cannot make the renderer (the processor path then takes
// over).
bool Open(SDL_Window* window, const std::string& renderer, bool vsync) {
  // Forgets the old pointers without freeing them, so a renderer still open must go through Close
  // first.
  presenter = RendererPresenter{};
  Pacing& pacing = DisplayPacing();
  const int index = RenderDriverIndex(renderer);
  // An index of -1 means either no name or an unknown one. Only the empty name goes on, since SDL
  // takes -1 as leave to choose.
  if (index < 0 && !renderer.empty()) return false;
  if (vsync) {
    presenter.renderer = SDL_CreateRenderer(window, index, SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info;
    // SDL may make a renderer without the vsync asked for, so the flag is read back from the
    // renderer itself.
    pacing.rendererWaits = presenter.renderer &&
                           SDL_GetRendererInfo(presenter.renderer, &info) == 0 &&
                           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  if (!presenter.renderer) presenter.renderer = SDL_CreateRenderer(window, index, 0);
  // The logical size does the letterboxing: a 1920 x 1080 window scales by 1080 / 768 to 1440 x
  // 1080, with 240-pixel bars left and right.
  if (presenter.renderer &&
      SDL_RenderSetLogicalSize(presenter.renderer, core::kScreenWidth, core::kScreenHeight) == 0 &&
      MakeTexture())
    return true;
  Close();
  pacing.rendererWaits = false;
  return false;
}

bool DrawsInSoftware() {
  if (!presenter.renderer) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(presenter.renderer, &info) != 0 || !info.name) return false;
  const std::string_view name = info.name;
  if (name == "software") return true;
  if (!name.starts_with("opengl")) return false;
  // The renderer's context is the current one: its GL_RENDERER names the rasteriser.
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
  if (!text) return false;
  const std::string_view rasteriser(reinterpret_cast<const char*>(text));
  // Searched for inside the text, because Mesa adds version details around the name.
  return rasteriser.find("llvmpipe") != std::string_view::npos ||
         rasteriser.find("softpipe") != std::string_view::npos;
}

bool Present(bool paced) {
  if (presenter.texturesLost) {
    if (presenter.texture) SDL_DestroyTexture(presenter.texture);
    presenter.texture = nullptr;
    if (!MakeTexture()) return false;
    presenter.texturesLost = false;
  }
  if (!presenter.texture) return false;
  // The clear paints the bars too, which the copied texture does not cover.
  if (SDL_UpdateTexture(presenter.texture, nullptr, core::Framebuffer(), kFramebufferPitch) != 0 ||
      SDL_SetRenderDrawColor(presenter.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
      SDL_RenderClear(presenter.renderer) != 0 ||
      SDL_RenderCopy(presenter.renderer, presenter.texture, nullptr, nullptr) != 0)
    return false;
  if (paced) AwaitRefresh();
  // Returns nothing in SDL 2, so true means that the steps before it succeeded.
  SDL_RenderPresent(presenter.renderer);
  return true;
}

void Close() {
  // The texture goes first: destroying the renderer frees its textures, and the pointer would then
  // dangle.
  if (presenter.texture) SDL_DestroyTexture(presenter.texture);
  if (presenter.renderer) SDL_DestroyRenderer(presenter.renderer);
  presenter = RendererPresenter{};
}

void DeviceReset() { presenter.texturesLost = true; }

}  // namespace sdl::renderer_presenter
