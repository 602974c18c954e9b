// A stand-in for the Vulkan loader, handed to SDL so that its Wayland driver makes the game's
// windows without OpenGL. SDL 2.26 gives every Wayland window that is not a Vulkan one an EGL
// surface, which loads Mesa and, without a graphics processor, its software rasteriser and
// LLVM (about 100 MB), although the game never draws through it: it attaches shared-memory
// buffers of its own. A window made for Vulkan gets no EGL surface, and SDL only checks that
// the loader names the two surface extensions; nothing ever asks it for an instance.
#include <cstdint>
#include <cstring>

namespace {

// The layout of VkExtensionProperties.
struct ExtensionProperties {
  char extensionName[256];
  uint32_t specVersion;
};

constexpr int32_t kSuccess = 0;              // VK_SUCCESS
constexpr int32_t kIncomplete = 5;           // VK_INCOMPLETE
constexpr int32_t kLayerNotPresent = -6;     // VK_ERROR_LAYER_NOT_PRESENT

constexpr const char* kExtensions[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
constexpr uint32_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

int32_t EnumerateInstanceExtensionProperties(const char* layer, uint32_t* count,
                                             ExtensionProperties* properties) {
  if (layer) return kLayerNotPresent;
  if (!count) return kIncomplete;
  if (!properties) {
    *count = kExtensionCount;
    return kSuccess;
  }
  const uint32_t written = *count < kExtensionCount ? *count : kExtensionCount;
  for (uint32_t i = 0; i < written; ++i) {
    std::memset(&properties[i], 0, sizeof(properties[i]));
    std::strncpy(properties[i].extensionName, kExtensions[i], sizeof(properties[i].extensionName) - 1);
    properties[i].specVersion = 1;
  }
  *count = written;
  return written < kExtensionCount ? kIncomplete : kSuccess;
}

}  // namespace

using Function = void (*)();

// The loader's one entry point; every other function is looked up through it.
extern "C" __attribute__((visibility("default"))) Function vkGetInstanceProcAddr(void* instance,
                                                                                const char* name) {
  if (!instance && name && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
    return reinterpret_cast<Function>(&EnumerateInstanceExtensionProperties);
  return nullptr;
}
