// The picture on a Wayland window without OpenGL: the game's own shared-memory buffers
// (wl_shm), attached to the surface of SDL's window and paced by the surface's frame callbacks.
// SDL's Wayland driver has no window surface of its own; without this it would draw through a
// renderer, which on a machine without a graphics processor loads Mesa's software rasteriser.
// Every object here lives on an event queue of our own, so SDL's event pump never runs our
// handlers and we never run SDL's; SDL itself attaches no buffer to a window it does not
// render into.
#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_wayland_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBytesPerPixel = 4;
// A buffer the compositor holds for longer than this is given up and replaced.
constexpr auto kReleaseLimit = std::chrono::milliseconds(100);

struct Connection : sdl::WaylandQueue {
  wl_shm* shm = nullptr;
};

Connection connection;

struct Buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  bool busy = false;  // attached and not yet released by the compositor
};

struct Presenter {
  SDL_Window* window = nullptr;
  wl_surface* surface = nullptr;  // a wrapper of SDL's surface, on our queue
  int width = 0;                  // the window's size in pixels, which the buffers have
  int height = 0;
  std::array<Buffer, 2> buffers;
  Buffer* drawing = nullptr;      // the buffer handed out by WaylandBeginFrame
  wl_callback* frameCallback = nullptr;  // asked with the last commit, not yet done
  Clock::time_point lastCommit{};
};

Presenter presenter;

// The black buffers that map the desktop windows of a suspension.
std::map<SDL_Window*, wl_buffer*> windowBuffers;

// The stand-in Vulkan loader beside the program, which lets SDL make windows without EGL.
constexpr const char* kPlainWindowModule = "lumora-plain-window.so";
enum class PlainWindows { NotTried, Loaded, Unavailable };
PlainWindows plainWindows = PlainWindows::NotTried;

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::string_view(interface) == wl_shm_interface.name && !connection.shm)
    connection.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

const wl_buffer_listener kBufferListener = {OnRelease};

void OnFrameDone(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  if (presenter.frameCallback == callback) presenter.frameCallback = nullptr;
}

const wl_callback_listener kFrameListener = {OnFrameDone};

// Runs our queue's handlers for what has arrived, waiting for the compositor at most until
// `until` (not at all when it has passed). False when the connection is broken.
bool Dispatch(Clock::time_point until) {
  wl_display* display = connection.display;
  while (wl_display_prepare_read_queue(display, connection.queue) != 0) {
    if (wl_display_dispatch_queue_pending(display, connection.queue) < 0) return false;
  }
  wl_display_flush(display);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) > 0) {
    if (wl_display_read_events(display) != 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_queue_pending(display, connection.queue) >= 0 &&
         wl_display_get_error(display) == 0;
}

void Disconnect() {
  if (connection.shm) wl_shm_destroy(connection.shm);
  sdl::CloseWaylandQueue(connection);
  connection = Connection{};
}

// Our queue and wl_shm on the display SDL is connected to.
bool Connect(wl_display* display) {
  if (connection.display == display && connection.shm) return true;
  Disconnect();
  if (!sdl::OpenWaylandQueue(display, &kRegistryListener, nullptr, connection)) return false;
  if (wl_display_roundtrip_queue(display, connection.queue) < 0 || !connection.shm) {
    Disconnect();
    return false;
  }
  return true;
}

// SDL's display connection and the window's surface, when the window is a Wayland one.
bool WaylandHandles(SDL_Window* window, wl_display*& display, wl_surface*& surface) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  display = info.info.wl.display;
  surface = info.info.wl.surface;
  return display && surface;
}

// A buffer of XRGB pixels (0x00RRGGBB, the framebuffer's own layout) in fresh shared memory,
// black until written. `map` false leaves it unmapped on our side (it is never written).
bool MakeBuffer(int width, int height, bool map, Buffer& out) {
  const int stride = width * kBytesPerPixel;
  const size_t bytes = static_cast<size_t>(stride) * height;
  if (width <= 0 || height <= 0 || bytes > INT_MAX) return false;
  const int fd = memfd_create("lumora-picture", MFD_CLOEXEC);
  if (fd < 0) return false;
  bool made = false;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    void* pixels = map ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : nullptr;
    if (!map || pixels != MAP_FAILED) {
      wl_shm_pool* pool = wl_shm_create_pool(connection.shm, fd, static_cast<int32_t>(bytes));
      out.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
      wl_shm_pool_destroy(pool);
      out.pixels = map ? static_cast<uint32_t*>(pixels) : nullptr;
      out.bytes = map ? bytes : 0;
      out.busy = false;
      made = out.buffer != nullptr;
      if (!made && map) munmap(pixels, bytes);
    }
  }
  close(fd);
  return made;
}

void DropBuffer(Buffer& buffer) {
  if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
  buffer = Buffer{};
}

void DropBuffers() {
  for (Buffer& buffer : presenter.buffers) DropBuffer(buffer);
  presenter.drawing = nullptr;
}

// Damage in buffer pixels where the compositor knows it, else the whole surface.
void Damage(wl_surface* surface, const SDL_Rect& rect) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
    wl_surface_damage_buffer(surface, rect.x, rect.y, rect.w, rect.h);
  else
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
}

}  // namespace

namespace sdl {

bool WaylandBuffersOpen(SDL_Window* window) {
  WaylandBuffersClose();
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  if (!WaylandHandles(window, display, surface) || !Connect(display)) return false;
  presenter.window = window;
  presenter.surface = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
  if (!presenter.surface) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(presenter.surface), connection.queue);
  return true;
}

bool WaylandBeginFrame(WaylandFrame& frame) {
  if (!presenter.surface) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(presenter.window, &width, &height);
  // A new size (a resize or a new output scale) takes new buffers; the old ones go at once,
  // the compositor keeps showing what it has until the next commit.
  if (width != presenter.width || height != presenter.height) {
    DropBuffers();
    presenter.width = width;
    presenter.height = height;
  }
  const auto limit = Clock::now() + kReleaseLimit;
  for (;;) {
    if (!Dispatch(Clock::now())) return false;
    for (Buffer& buffer : presenter.buffers) {
      if (!buffer.buffer) {
        if (!MakeBuffer(width, height, true, buffer)) return false;
        wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
      }
      if (!buffer.busy) {
        presenter.drawing = &buffer;
        frame = WaylandFrame{buffer.pixels, width, height, width * kBytesPerPixel};
        return true;
      }
    }
    if (Clock::now() >= limit) {
      // Both held far too long: a compositor that never releases gets fresh buffers instead.
      DropBuffers();
      continue;
    }
    if (!Dispatch(std::min(limit, Clock::now() + std::chrono::milliseconds(5)))) return false;
  }
}

bool WaylandAwaitFrameCall(Clock::time_point until) {
  while (presenter.frameCallback && Clock::now() < until) {
    if (!Dispatch(until)) return false;
  }
  if (presenter.frameCallback) Dispatch(Clock::now());
  return presenter.frameCallback == nullptr;
}

Clock::time_point WaylandLastCommit() { return presenter.lastCommit; }

bool WaylandFinishFrame(const SDL_Rect& changed) {
  Buffer* buffer = presenter.drawing;
  presenter.drawing = nullptr;
  if (!buffer || !presenter.surface) return false;
  if (presenter.frameCallback) {
    wl_callback_destroy(presenter.frameCallback);
    presenter.frameCallback = nullptr;
  }
  wl_surface_attach(presenter.surface, buffer->buffer, 0, 0);
  Damage(presenter.surface, changed);
  presenter.frameCallback = wl_surface_frame(presenter.surface);
  wl_callback_add_listener(presenter.frameCallback, &kFrameListener, nullptr);
  buffer->busy = true;
  wl_surface_commit(presenter.surface);
  presenter.lastCommit = Clock::now();
  return wl_display_flush(connection.display) >= 0 || errno == EAGAIN;
}

void WaylandBuffersClose() {
  if (presenter.frameCallback) wl_callback_destroy(presenter.frameCallback);
  DropBuffers();
  if (presenter.surface) wl_proxy_wrapper_destroy(presenter.surface);
  presenter = Presenter{};
}

bool PaintWaylandWindow(SDL_Window* window) {
  ForgetWaylandWindow(window);
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  if (!WaylandHandles(window, display, surface) || !Connect(display)) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  Buffer black;
  if (!MakeBuffer(width, height, false, black)) return false;
  windowBuffers[window] = black.buffer;
  wl_surface_attach(surface, black.buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(surface);
  return wl_display_flush(display) >= 0 || errno == EAGAIN;
}

void ForgetWaylandWindow(SDL_Window* window) {
  auto it = windowBuffers.find(window);
  if (it == windowBuffers.end()) return;
  wl_buffer_destroy(it->second);
  windowBuffers.erase(it);
}

void ForgetWayland() {
  WaylandBuffersClose();
  for (auto& [window, buffer] : windowBuffers) wl_buffer_destroy(buffer);
  windowBuffers.clear();
  Disconnect();
  if (plainWindows == PlainWindows::Loaded) SDL_Vulkan_UnloadLibrary();
  plainWindows = PlainWindows::NotTried;
}

bool WaylandConnectionLost() {
  return connection.display && wl_display_get_error(connection.display) != 0;
}

Uint32 PlainWaylandWindowFlag() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "wayland") return 0;
  // From SDL 2.30 on a Wayland window gets no EGL surface unless it is made for OpenGL; SDL 3
  // would keep the stand-in registered as its Vulkan loader.
  if (sdl::SdlAtLeast(2, 30)) return 0;
  if (plainWindows == PlainWindows::NotTried) {
    const std::string folder = ProgramFolder();
    const std::string module = folder + "/" + kPlainWindowModule;
    plainWindows = !folder.empty() && SDL_Vulkan_LoadLibrary(module.c_str()) == 0
                       ? PlainWindows::Loaded
                       : PlainWindows::Unavailable;
  }
  return plainWindows == PlainWindows::Loaded ? SDL_WINDOW_VULKAN : 0;
}

}  // namespace sdl
