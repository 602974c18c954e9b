// The table of the pictures that embedded_images.s (made by the build) holds in the program.
#include <array>

#include "assets/embedded_images.h"

// Each picture's bytes and their count, as the assembler file lays them out.
#define LUMORA_IMAGE(id, symbol)                 \
  extern "C" const uint8_t symbol##_data[];      \
  extern "C" const uint64_t symbol##_size;
#include "embedded_images_list.inc"
#undef LUMORA_IMAGE

std::span<const EmbeddedImage> EmbeddedImages() {
  // Built on first use: the sizes are data of another object file, not compile-time constants.
  static const std::array<EmbeddedImage, LUMORA_IMAGE_COUNT> images{{
#define LUMORA_IMAGE(id, symbol) {id, symbol##_data, static_cast<size_t>(symbol##_size)},
#include "embedded_images_list.inc"
#undef LUMORA_IMAGE
  }};
  return images;
}
